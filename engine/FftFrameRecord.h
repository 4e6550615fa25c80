#pragma once
// Data Main's spectrum frame: the frame the display takes, holding its share of the frames'
// budget while it is in flight and giving its values back to Data Main's pool when it is freed.
#include <memory>
#include <utility>
#include <vector>

#include "core/SpectrumFrame.h"
#include "engine/BufferPool.h"
#include "engine/FramesInFlight.h"

namespace kestrel {

class FftFrameRecord final : public SpectrumFrame {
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

    // Held while Data Main's post is in flight: freeing the record gives its bytes back.
    CFramesInFlight::Ticket inFlight;
    // Where the values go back to when the record is freed (none: they are freed with it).
    std::shared_ptr<ValuesPool> valuesPool;
};

}  // namespace kestrel
