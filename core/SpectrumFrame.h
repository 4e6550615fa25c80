#pragma once
// One spectrum frame of the whole stream as the display takes it: posted by Data Main with
// "RegMsgZUZ::nMsgFFTData"; the main frame fills in the show flag, centre frequency and sample
// rate before passing it on, and the last receiver frees it. Data Main's own record derives from
// it and gives its memory back when it is freed.
#include <cstdint>
#include <vector>

#include "core/Payload.h"

namespace kestrel {

class SpectrumFrame : public Payload {
  public:
    std::uint32_t show = 0;
    std::uint32_t reserved = 0;
    std::uint32_t centreFrequency = 0;  // Hz
    std::uint32_t sampleRate = 0;       // Hz
    std::uint32_t n = 0;                // number of values
    std::int64_t created = 0;           // seconds since 1970-01-01 UTC
    // The spectrum in display units (255 the reference level, 1.59375 units a dB), lowest
    // frequency first: bins n/2 .. n-1 (from minus half the sample rate), then bins 0 .. n/2-1.
    std::vector<float> values;
};

}  // namespace kestrel
