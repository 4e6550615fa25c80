#include "engine/Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <mutex>
#include <numbers>

#include "engine/FftwPlanner.h"

// The two per-pair loops of a frame run over up to 4 M pairs 30 times a second: each is built
// for AVX2 and for the baseline x86-64, and the loader picks what the processor runs. Not under
// ThreadSanitizer: the loader runs the variant choosers before the sanitizer's runtime is ready.
#if defined(__has_feature)
#define KESTREL_HAS_TSAN_FEATURE __has_feature(thread_sanitizer)
#else
#define KESTREL_HAS_TSAN_FEATURE 0
#endif
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !KESTREL_HAS_TSAN_FEATURE
#define KESTREL_MULTIVERSION __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KESTREL_MULTIVERSION
#endif

namespace kestrel {
namespace {

constexpr float kUnitsPerDb = 1.59375F;
constexpr float kReferenceLevel = 255.0F;
// Magnitudes below 1e-6 count as 1e-6: squared, 1e-12.
constexpr std::uint32_t kFloorBits = std::bit_cast<std::uint32_t>(1e-12F);

// log10 of a positive normal float, given as its bits, to about 1e-7; without branches so that
// it vectorises.
inline float Log10Positive(std::uint32_t bits) {
    constexpr std::uint32_t kSqrt2Bits = 0x3FB504F3U;                 // sqrt(2) as a float's bits
    std::uint32_t mantissaBits = (bits & 0x007FFFFFU) | 0x3F800000U;  // [1, 2)
    // Mantissas above sqrt(2) are halved: [sqrt(1/2), sqrt(2)).
    const std::uint32_t high = static_cast<std::uint32_t>(mantissaBits > kSqrt2Bits);
    mantissaBits -= high << 23;
    const auto exponent =
        static_cast<std::int32_t>((bits >> 23) & 0xFFU) - 127 + static_cast<std::int32_t>(high);
    const float mantissa = std::bit_cast<float>(mantissaBits);
    // ln(m) = 2 atanh(t) with t = (m - 1) / (m + 1), |t| < 0.172
    const float t = (mantissa - 1.0F) / (mantissa + 1.0F);
    const float t2 = t * t;
    const float lnMantissa =
        2.0F * t * (1.0F + t2 * (1.0F / 3 + t2 * (1.0F / 5 + t2 * (1.0F / 7 + t2 * (1.0F / 9)))));
    return static_cast<float>(exponent) * std::numbers::ln2_v<float> *
               std::numbers::log10e_v<float> +
           lnMantissa * std::numbers::log10e_v<float>;
}

// out = in * (w + j w), pair by pair.
KESTREL_MULTIVERSION
void WindowPairs(const float* in, const float* window, float* out, std::size_t pairs) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const float re = in[2 * i];
        const float im = in[2 * i + 1];
        out[2 * i] = re * window[i] - im * window[i];
        out[2 * i + 1] = re * window[i] + im * window[i];
    }
}

// out = offset + 1.59375 * 20 log10(max(|X|, 1e-6)), computed from |X|^2.
KESTREL_MULTIVERSION
void ToDisplayUnits(const float* bins, std::size_t count, float offset, float* out) {
    constexpr float kScale = kUnitsPerDb * 10.0F;
    for (std::size_t i = 0; i < count; ++i) {
        const float re = bins[2 * i];
        const float im = bins[2 * i + 1];
        // Non-negative floats order as their bits do: the floor is an integer maximum.
        const auto squared = std::bit_cast<std::uint32_t>(re * re + im * im);
        out[i] = offset + kScale * Log10Positive(std::max(squared, kFloorBits));
    }
}

}  // namespace

void CSpectrum::FftwFree::operator()(void* memory) const {
    fftwf_free(memory);
}

std::optional<CSpectrum::Size> CSpectrum::Normalise(int n, int overlap) {
    if (n < (1 << kMinOrder) || !std::has_single_bit(static_cast<unsigned>(n)) || overlap < 0 ||
        overlap >= n) {
        return std::nullopt;
    }
    if (n > kMaxSize) {
        const int step = n - overlap;
        return Size{kMaxSize, std::max(0, kMaxSize - step)};
    }
    return Size{n, overlap};
}

CSpectrum::CSpectrum() = default;

CSpectrum::~CSpectrum() {
    Release();
}

void CSpectrum::Release() {
    if (m_plan != nullptr) {
        const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
        m_plan = nullptr;
    }
    m_window.reset();
    m_input.reset();
    m_work.reset();
    m_size = {};
    m_nFilled = 0;
    m_nHead = 0;
}

bool CSpectrum::Configure(Size size) {
    Release();
    const auto n = static_cast<std::size_t>(size.n);
    m_window.reset(static_cast<float*>(fftwf_malloc(n * sizeof(float))));
    m_input.reset(static_cast<ComplexFloat*>(fftwf_malloc(n * sizeof(ComplexFloat))));
    m_work.reset(static_cast<ComplexFloat*>(fftwf_malloc(n * sizeof(ComplexFloat))));
    if (!m_window || !m_input || !m_work) {
        Release();
        return false;
    }
    std::fill_n(m_input.get(), n, ComplexFloat{});
    std::fill_n(m_work.get(), n, ComplexFloat{});
    // The symmetric Hann window, applied to 1 + 1j.
    for (std::size_t i = 0; i < n; ++i) {
        m_window[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                 static_cast<double>(n - 1)));
    }
    {
        // A measured plan of a million points takes seconds; the estimated one is within a
        // factor of about 1.3 of it.
        const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
        auto* work = reinterpret_cast<fftwf_complex*>(m_work.get());  // NOLINT: same layout
        m_plan = fftwf_plan_dft_1d(size.n, work, work, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (m_plan == nullptr) {
        Release();
        return false;
    }
    m_size = size;
    const auto reference = static_cast<float>(20.0 * std::log10(static_cast<double>(n) * 16383.5));
    m_fOffset = kReferenceLevel - kUnitsPerDb * reference;
    return true;
}

void CSpectrum::Feed(const ComplexFloat* pairs, std::size_t count, const FrameSink& sink) {
    if (!IsReady()) {
        return;
    }
    const auto n = static_cast<std::size_t>(m_size.n);
    while (count > 0) {
        const std::size_t take = std::min(count, n - static_cast<std::size_t>(m_nFilled));
        std::size_t at = (static_cast<std::size_t>(m_nHead) + m_nFilled) % n;
        const std::size_t first = std::min(take, n - at);
        std::copy_n(pairs, first, m_input.get() + at);
        std::copy_n(pairs + first, take - first, m_input.get());
        m_nFilled += static_cast<int>(take);
        pairs += take;
        count -= take;
        if (m_nFilled == m_size.n) {
            MakeFrame(sink);
        }
    }
}

void CSpectrum::MakeFrame(const FrameSink& sink) {
    const auto n = static_cast<std::size_t>(m_size.n);
    const auto head = static_cast<std::size_t>(m_nHead);
    auto* in = reinterpret_cast<const float*>(m_input.get());  // NOLINT: complex is float[2]
    auto* work = reinterpret_cast<float*>(m_work.get());       // NOLINT: complex is float[2]
    WindowPairs(in + 2 * head, m_window.get(), work, n - head);
    WindowPairs(in, m_window.get() + (n - head), work + 2 * (n - head), head);
    fftwf_execute(static_cast<fftwf_plan>(m_plan));

    // The last overlap pairs begin the next frame. The ring moves on before anything can fail.
    m_nHead = static_cast<int>((head + n - static_cast<std::size_t>(m_size.overlap)) % n);
    m_nFilled = m_size.overlap;

    auto record = std::make_unique<FftFrameRecord>();
    record->created = static_cast<std::int64_t>(std::time(nullptr));
    record->n = static_cast<std::uint32_t>(n);
    record->values.resize(n);
    // Negative frequencies first.
    ToDisplayUnits(work + n, n / 2, m_fOffset, record->values.data());
    ToDisplayUnits(work, n / 2, m_fOffset, record->values.data() + n / 2);
    sink(std::move(record));
}

}  // namespace kestrel
