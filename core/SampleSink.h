#pragma once
// Where the stream's raw samples and the spectrum's size go (Data Main), seen from the console
// link: the UDP listener hands over its full staging blocks and the connection the spectrum size
// in force, without building the receiver's work items themselves. Both calls may come from any
// thread and never block.
#include <cstddef>
#include <memory>

#include "core/RawSampleBlock.h"

namespace kestrel {

class ISampleSink {
  public:
    ISampleSink() = default;
    ISampleSink(const ISampleSink&) = delete;
    ISampleSink& operator=(const ISampleSink&) = delete;
    virtual ~ISampleSink() = default;

    // The first bytes of block hold raw values of bytesPerValue bytes each, I and Q interleaved.
    // The block belongs to the sink from now on.
    virtual void PostSamples(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                             int bytesPerValue) = 0;
    // The spectrum's size and overlap, in pairs.
    virtual void PostFftSize(int n, int overlap) = 0;
};

}  // namespace kestrel
