#pragma once
// One spectrum frame of the whole stream, posted by Data Main with "RegMsgZUZ::nMsgFFTData".
// The main frame fills in the show flag, centre frequency and sample rate before passing it on;
// the last receiver frees it with its values.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Payload.h"
#include "engine/BufferPool.h"
#include "engine/FramesInFlight.h"

namespace kestrel {

class FftFrameRecord final : public Payload {
  public:
    using ValuesPool = CBufferPool<std::vector<float>>;

    FftFrameRecord() = default;
    FftFrameRecord(const FftFrameRecord&) = delete;
    FftFrameRecord& operator=(const FftFrameRecord&) = delete;
    ~FftFrameRecord() override {
        if (valuesPool) {
            valuesPool->Give(std::move(values));
        }
    }

    std::uint32_t show = 0;
    std::uint32_t reserved = 0;
    std::uint32_t centreFrequency = 0;  // Hz
    std::uint32_t sampleRate = 0;       // Hz
    std::uint32_t n = 0;                // number of values
    std::int64_t created = 0;           // seconds since 1970-01-01 UTC
    // The spectrum in display units (255 the reference level, 1.59375 units a dB), lowest
    // frequency first: bins n/2 .. n-1 (from minus half the sample rate), then bins 0 .. n/2-1.
    std::vector<float> values;
    // Held while Data Main's post is in flight: freeing the record gives its bytes back.
    CFramesInFlight::Ticket inFlight;
    // Where the values go back to when the record is freed (none: they are freed with it).
    std::shared_ptr<ValuesPool> valuesPool;
};

}  // namespace kestrel
