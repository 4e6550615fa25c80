#pragma once
// The spectrum of the whole stream: frames of N pairs, a new frame every N - overlap pairs, each
// windowed (symmetric Hann), transformed (FFTW, single precision, unscaled) and turned into
// display units: value = 255 - 1.59375 * (20 log10(N * 16383.5) - 20 log10(max(|X|, 1e-6))).
// Data Main and the command-line runner both use it, so their frames are the same.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/DspTypes.h"
#include "engine/FftFrameRecord.h"

namespace kestrel {

class CFftWisdom;

class CSpectrum {
  public:
    static constexpr int kMinOrder = 8;
    static constexpr int kMaxOrder = 22;
    static constexpr int kMaxSize = 1 << kMaxOrder;
    // Value arrays of freed frames kept for the next frames.
    static constexpr std::size_t kKeptFrames = 2;

    struct Size {
        int n = 0;
        int overlap = 0;
        bool operator==(const Size&) const = default;
    };

    // N must be 2^k with kMinOrder <= k <= kMaxOrder, and 0 <= overlap < N. A larger power of
    // two is brought down to kMaxSize keeping the frame step N - overlap where it fits. Anything
    // else is refused (nullopt).
    static std::optional<Size> Normalise(int n, int overlap);

    using FrameSink = std::function<void(std::unique_ptr<FftFrameRecord>)>;

    CSpectrum();
    ~CSpectrum();
    CSpectrum(const CSpectrum&) = delete;
    CSpectrum& operator=(const CSpectrum&) = delete;

    // Plans from measured wisdom: each size configured is asked for, and the plan is made again
    // when new wisdom arrives. Set before the first Configure; wisdom outlives the spectrum.
    void SetWisdom(CFftWisdom* wisdom) { m_pWisdom = wisdom; }

    // Builds the set-up for a size that Normalise accepted, discarding any partial frame.
    // Returns false when memory cannot be had; the spectrum is then off. The plan is FFTW's
    // estimated one until measured wisdom for the size has been taken in.
    bool Configure(Size size);
    // Releases everything; the spectrum is off.
    void Release();

    bool IsReady() const { return m_plan != nullptr; }
    Size GetSize() const { return m_size; }
    // Pairs gathered towards the next frame.
    int Filled() const { return m_nFilled; }

    // Adds pairs; hands every finished frame to sink, in order.
    void Feed(const ComplexFloat* pairs, std::size_t count, const FrameSink& sink);

  private:
    void MakeFrame(const FrameSink& sink);
    // Makes the plan (again); a plan that could not be made is tried again with the next pairs.
    void Plan();
    void DestroyPlan();

    struct FftwFree {
        void operator()(void* memory) const;
    };
    template <typename T>
    using FftwBuffer = std::unique_ptr<T[], FftwFree>;

    Size m_size;
    int m_nFilled = 0;
    int m_nHead = 0;             // ring position of the oldest pair of the frame being gathered
    float m_fOffset = 0;         // 255 - 1.59375 * 20 log10(N * 16383.5)
    FftwBuffer<float> m_window;  // N weights
    FftwBuffer<ComplexFloat> m_input;  // ring of N pairs
    FftwBuffer<ComplexFloat> m_work;   // windowed input, transformed in place
    void* m_plan = nullptr;            // fftwf_plan
    bool m_bPlanWanted = false;        // configured, and the plan not made yet
    CFftWisdom* m_pWisdom = nullptr;
    std::uint64_t m_nWisdomSeen = 0;  // the wisdom's generation when the plan was made
    std::shared_ptr<FftFrameRecord::ValuesPool> m_pValuesPool;
};

}  // namespace kestrel
