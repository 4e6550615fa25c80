#pragma once
// The channel's band-pass: fast convolution (overlap-save, 2048-point transforms, 1024 new
// samples per frame) with a 1025-tap complex kernel, a windowed-sinc low-pass shifted to the
// centre of the band, so that any band inside +-half the rate passes, on one side of the
// carrier or both. Computes in double precision. Output follows input by 2048 + 512 samples.
#include <array>

#include "engine/DspTypes.h"

namespace kestrel {

class CFftFilter {
  public:
    static constexpr int kFrame = 2048;
    static constexpr int kHalf = 1024;
    static constexpr int kKernelTaps = 1025;
    static constexpr int kMaxChunk = 1024;  // pairs per Process call

    CFftFilter();
    ~CFftFilter();
    CFftFilter(const CFftFilter&) = delete;
    CFftFilter& operator=(const CFftFilter&) = delete;

    // Accepts the band (Hz) when -rate/2 < low < high < rate/2 and returns true; otherwise
    // changes nothing and returns false. A new band applies from the next frame on.
    bool SetBand(double low, double high, double rate);
    bool HasBand() const { return m_bHasBand; }

    // Filters count pairs (at most kMaxChunk) from input to output; returns count, or 0 with
    // nothing written before the first band (the caller's output keeps what it held).
    int Process(int count, const ComplexDouble* input, ComplexDouble* output);

  private:
    void Init();
    void RunFrame();

    bool m_bInitialised = false;
    bool m_bHasBand = false;
    ComplexDouble* m_frame = nullptr;  // previous 1024 inputs, then the new ones
    ComplexDouble* m_spectrum = nullptr;
    ComplexDouble* m_kernel = nullptr;  // kernel spectrum, scaled by 1 / 2048
    ComplexDouble* m_queue = nullptr;   // outputs waiting to be taken
    int m_position = kHalf;
    int m_queueFill = kFrame;  // starts with 2048 zeros
    std::array<double, kKernelTaps> m_window{};
};

}  // namespace kestrel
