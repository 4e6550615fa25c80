#include "engine/Spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <mutex>
#include <numbers>

#include "engine/FftWisdom.h"
#include "engine/FftwPlanner.h"
#include "engine/VectorKernels.h"

namespace kestrel {
namespace {

constexpr float kUnitsPerDb = 1.59375F;
constexpr float kReferenceLevel = 255.0F;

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

CSpectrum::CSpectrum() : m_pValuesPool(FftFrameRecord::ValuesPool::Make(kKeptFrames)) {}

CSpectrum::~CSpectrum() {
    Release();
}

void CSpectrum::DestroyPlan() {
    if (m_plan != nullptr) {
        const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
        m_plan = nullptr;
    }
}

void CSpectrum::Release() {
    DestroyPlan();
    m_bPlanWanted = false;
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
    m_size = size;
    const auto reference = static_cast<float>(20.0 * std::log10(static_cast<double>(n) * 16383.5));
    m_fOffset = kReferenceLevel - kUnitsPerDb * reference;
    m_bPlanWanted = true;
    if (m_pWisdom != nullptr) {
        m_pWisdom->Request(size.n);
    }
    Plan();
    return true;
}

void CSpectrum::Plan() {
    // Measuring a million points takes seconds, so it is done once, apart (CFftWisdom); until
    // then the estimated plan, within a factor of about 1.3, serves. The planner lock is held
    // only for moments: measurements run in a process of their own.
    const std::uint64_t generation = m_pWisdom != nullptr ? m_pWisdom->Generation() : 0;
    DestroyPlan();
    auto* work = reinterpret_cast<fftwf_complex*>(m_work.get());  // NOLINT: same layout
    {
        const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
        m_plan = fftwf_plan_dft_1d(m_size.n, work, work, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    m_nWisdomSeen = generation;
    m_bPlanWanted = m_plan == nullptr;
}

void CSpectrum::Feed(const ComplexFloat* pairs, std::size_t count, const FrameSink& sink) {
    if (m_bPlanWanted ||
        (m_pWisdom != nullptr && m_plan != nullptr && m_pWisdom->Generation() != m_nWisdomSeen)) {
        Plan();
    }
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
    vec::WindowPairs(in + 2 * head, m_window.get(), work, n - head);
    vec::WindowPairs(in, m_window.get() + (n - head), work + 2 * (n - head), head);
    fftwf_execute(static_cast<fftwf_plan>(m_plan));

    // The last overlap pairs begin the next frame. The ring moves on before anything can fail.
    m_nHead = static_cast<int>((head + n - static_cast<std::size_t>(m_size.overlap)) % n);
    m_nFilled = m_size.overlap;

    auto record = std::make_unique<FftFrameRecord>();
    record->created = static_cast<std::int64_t>(std::time(nullptr));
    record->n = static_cast<std::uint32_t>(n);
    record->values = m_pValuesPool->Take();
    record->valuesPool = m_pValuesPool;
    if (record->values.size() != n) {  // every value is written below; a kept array of n is ready
        record->values.clear();
        record->values.resize(n);
    }
    // Negative frequencies first.
    // The two per-pair passes run over up to 4 M pairs 30 times a second: vector kernels.
    constexpr float kScale = kUnitsPerDb * 10.0F;  // 10 log10 of the power, in display units
    vec::ScaledLogPower(work + n, n / 2, m_fOffset, kScale, record->values.data());
    vec::ScaledLogPower(work, n / 2, m_fOffset, kScale, record->values.data() + n / 2);
    sink(std::move(record));
}

}  // namespace kestrel
