/*
 * Band-passes a complex stream by multiplying spectra. SetBand allocates the buffers on first use,
 * builds the taps and stores their transform. Process gathers input into a frame, lets RunFrame
 * filter a full one into the queue, then hands out as many samples as it took in. The zeros the
 * queue starts with cover the wait for a frame to fill, so call sizes may vary. Plans are shared
 * between instances; buffers are not.
 */
#include "engine/FftFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <numbers>

#include "engine/FftwPlanner.h"

namespace kestrel {
namespace {

constexpr int kQueueCapacity = 4096;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The two 2048-point plans, made once and shared: fftw_execute_dft runs a plan on any arrays
// allocated like the ones it was made for (fftw_malloc), from any thread.
struct SharedPlans {
    fftw_plan forward = nullptr;  // frame -> spectrum
    fftw_plan inverse = nullptr;  // spectrum -> spectrum, in place
};

const SharedPlans& Plans() {
    static const SharedPlans plans = [] {
        // FFTW's planner is not thread-safe, unlike execution, so planning takes the shared lock.
        // The arrays only show the plans their alignment and whether they work in place, and can
        // be freed afterwards.
        std::lock_guard<std::mutex> lock(FftwDoublePlannerMutex());
        SharedPlans made;
        auto* a = fftw_alloc_complex(CFftFilter::kFrame);
        auto* b = fftw_alloc_complex(CFftFilter::kFrame);
        made.forward = fftw_plan_dft_1d(CFftFilter::kFrame, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
        made.inverse = fftw_plan_dft_1d(CFftFilter::kFrame, b, b, FFTW_BACKWARD, FFTW_ESTIMATE);
        fftw_free(a);
        fftw_free(b);
        return made;
    }();
    return plans;
}

ComplexDouble* AllocComplex(int n) {
    auto* p = reinterpret_cast<ComplexDouble*>(fftw_alloc_complex(static_cast<std::size_t>(n)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // The zeros matter: they are the history before the first input and the queue's initial
    // output.
    std::fill_n(p, n, ComplexDouble{});
    return p;
}

fftw_complex* Fftw(ComplexDouble* p) {
    return reinterpret_cast<fftw_complex*>(p);
}

}  // namespace

CFftFilter::CFftFilter() = default;

CFftFilter::~CFftFilter() {
    fftw_free(m_frame);
    fftw_free(m_spectrum);
    fftw_free(m_kernel);
    fftw_free(m_queue);
}

void CFftFilter::Init() {
    m_frame = AllocComplex(kFrame);
    m_spectrum = AllocComplex(kFrame);
    m_kernel = AllocComplex(kFrame);
    m_queue = AllocComplex(kQueueCapacity);
    m_position = kHalf;
    for (int i = 0; i < kKernelTaps; ++i) {
        const double x = kTwoPi * i / (kKernelTaps - 1);
        m_window[static_cast<std::size_t>(i)] = 0.3635819 - 0.4891775 * std::cos(x) +
                                                0.1365995 * std::cos(2.0 * x) -
                                                0.0106411 * std::cos(3.0 * x);
    }
    Plans();
    m_bInitialised = true;
}

bool CFftFilter::SetBand(double low, double high, double rate) {
    if (!m_bInitialised) {
        Init();
    }
    // Written as a negated test so that a NaN limit is refused too.
    if (!(-rate / 2.0 < low && low < high && high < rate / 2.0)) {
        return false;
    }
    // Both are in cycles per sample. For 300 to 2700 Hz at 16000 Hz, halfWidth is 0.075 and centre
    // 0.09375.
    const double halfWidth = (high - low) / (2.0 * rate);
    const double centre = (high + low) / (2.0 * rate);
    // Build the taps in the spectrum array (free between frames), then transform them.
    std::fill_n(m_spectrum, kFrame, ComplexDouble{});
    constexpr int kMid = kKernelTaps / 2;
    for (int i = 0; i < kKernelTaps; ++i) {
        const int m = i - kMid;
        // The middle tap is the limit of the sinc, which would divide by zero there; the window is
        // 1 at that point. In the example it is 0.15.
        const double value = m == 0 ? 2.0 * halfWidth
                                    : m_window[static_cast<std::size_t>(i)] *
                                          std::sin(kTwoPi * halfWidth * m) / (std::numbers::pi * m);
        m_spectrum[i] = value * std::polar(1.0, kTwoPi * centre * m);
    }
    fftw_execute_dft(Plans().forward, Fftw(m_spectrum), Fftw(m_kernel));
    for (int i = 0; i < kFrame; ++i) {
        m_kernel[i] /= kFrame;  // the inverse transform is not scaled
    }
    m_bHasBand = true;
    return true;
}

void CFftFilter::RunFrame() {
    fftw_execute_dft(Plans().forward, Fftw(m_frame), Fftw(m_spectrum));
    for (int i = 0; i < kFrame; ++i) {
        m_spectrum[i] *= m_kernel[i];
    }
    fftw_execute_dft(Plans().inverse, Fftw(m_spectrum), Fftw(m_spectrum));
    if (m_queueFill + kHalf < kQueueCapacity) {
        // With 1025 taps the circular convolution wraps into the first 1024 results, so just the
        // second half is valid output.
        std::copy_n(m_spectrum + kHalf, kHalf, m_queue + m_queueFill);
        m_queueFill += kHalf;
    }
    // The forward transform left m_frame intact; its newer half becomes the history for the next
    // frame.
    std::copy_n(m_frame + kHalf, kHalf, m_frame);
    m_position = kHalf;
}

int CFftFilter::Process(int count, const ComplexDouble* input, ComplexDouble* output) {
    if (!m_bHasBand) {
        return count;
    }
    // A larger request is cut to 1024 pairs, and the return value tells how many were taken.
    count = std::clamp(count, 0, kMaxChunk);
    int taken = 0;
    while (taken < count) {
        const int n = std::min(count - taken, kFrame - m_position);
        std::copy_n(input + taken, n, m_frame + m_position);
        m_position += n;
        taken += n;
        if (m_position == kFrame) {
            RunFrame();
        }
    }
    if (m_queueFill < count) {
        return 0;
    }
    std::copy_n(m_queue, count, output);
    // Closes the gap at the front. With calls of 600, the queue goes from 2048 to 1448; the second
    // call completes a frame, making 2472, and leaves 1872.
    std::copy(m_queue + count, m_queue + m_queueFill, m_queue);
    m_queueFill -= count;
    return count;
}

}  // namespace kestrel
