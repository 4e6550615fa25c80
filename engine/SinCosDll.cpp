/*
 * Computes sines and cosines value by value with the standard library, and logarithms with two
 * VOLK kernels, which Load runs once on dummy values before real use.
 */
#include "engine/SinCosDll.h"

#include <volk/volk.h>

#include <array>
#include <cmath>
#include <numbers>

namespace kestrel {

CSinCosDll& GetSinCosDll() {
    static CSinCosDll library;
    return library;
}

void CSinCosDll::Load() {
    // A plain flag without a lock, so the first Load must not run beside another call.
    if (!m_bLoaded) {
        SinCosInit();
        m_bLoaded = true;
    }
}

int CSinCosDll::SinCosInit() {
    std::array<float, 16> values{};
    values.fill(2.0F);
    // One in-place call goes through both kernels used here, log2 and multiply.
    Log10Call32f(values.data(), static_cast<int>(values.size()), values.data());
    return 0;
}

int CSinCosDll::SinCosCall32f(const float* angles, int count, float* sines, float* cosines) const {
    if (count < 0 || (count > 0 && (angles == nullptr || sines == nullptr || cosines == nullptr))) {
        return -1;
    }
    constexpr double kTurn = 2.0 * std::numbers::pi;
    for (int i = 0; i < count; ++i) {
        // Brings the angle into -pi .. pi before it is narrowed to float: 7.0 becomes about 0.717.
        const auto reduced =
            static_cast<float>(std::remainder(static_cast<double>(angles[i]), kTurn));
        sines[i] = std::sin(reduced);
        cosines[i] = std::cos(reduced);
    }
    return 0;
}

int CSinCosDll::Log10Call32f(const float* source, int count, float* destination) const {
    if (count < 0 || (count > 0 && (source == nullptr || destination == nullptr))) {
        return -1;
    }
    const auto n = static_cast<unsigned int>(count);
    // log10 x = log2 x * ln 2 / ln 10: for 8 that is 3 * 0.30103 = 0.90309.
    volk_32f_log2_32f(destination, source, n);
    volk_32f_s32f_multiply_32f(destination, destination,
                               std::numbers::ln2_v<float> / std::numbers::ln10_v<float>, n);
    return 0;
}

}  // namespace kestrel
