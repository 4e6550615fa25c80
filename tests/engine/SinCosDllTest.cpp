/*
 * Runs the array functions of the shared CSinCosDll object over wide ranges of input and compares
 * each result with the double-precision standard library. The return value is 0 on success and -1
 * for arguments it refuses.
 */
#include "engine/SinCosDll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrel {
namespace {

TEST(SinCosDllTest, SinesAndCosinesOfLargeAngles) {
    CSinCosDll& library = GetSinCosDll();
    library.Load();
    // A second Load must leave the library loaded.
    library.Load();
    EXPECT_TRUE(library.IsLoaded());
    // Angles as the frequency shifter makes them: a start phase and a constant step, growing
    // to about 2e5 radians.
    std::vector<float> angles;
    // The last step is i = 65475, which gives about -202971 radians.
    for (int i = 0; i < 65536; i += 97) {
        angles.push_back(1.5F - static_cast<float>(i) * 3.1F);
    }
    angles.insert(angles.end(), {0.0F, -0.0F, 1e-30F, 6.2831855F, -2e5F, 2e5F});
    std::vector<float> sines(angles.size());
    std::vector<float> cosines(angles.size());
    ASSERT_EQ(library.SinCosCall32f(angles.data(), static_cast<int>(angles.size()), sines.data(),
                                    cosines.data()),
              0);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const double a = angles[i];
        ASSERT_NEAR(sines[i], std::sin(a), 3e-7) << a;
        ASSERT_NEAR(cosines[i], std::cos(a), 3e-7) << a;
    }
    // A negative count is refused, and so is a null input with a count of 3; with a count of 0
    // null pointers are accepted.
    EXPECT_EQ(library.SinCosCall32f(angles.data(), -1, sines.data(), cosines.data()), -1);
    EXPECT_EQ(library.SinCosCall32f(nullptr, 3, sines.data(), cosines.data()), -1);
    EXPECT_EQ(library.SinCosCall32f(nullptr, 0, nullptr, nullptr), 0);
}

TEST(SinCosDllTest, Log10InPlace) {
    std::vector<float> values;
    for (double v = 1e-6; v < 1e12; v *= 1.37) {
        values.push_back(static_cast<float>(v));
    }
    // The call overwrites its input, so the originals stay in values for the comparison.
    std::vector<float> result = values;
    ASSERT_EQ(
        GetSinCosDll().Log10Call32f(result.data(), static_cast<int>(result.size()), result.data()),
        0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The spectrum multiplies by 20: a thousandth of a dB at most.
        ASSERT_NEAR(20.0 * result[i], 20.0 * std::log10(static_cast<double>(values[i])), 1e-3)
            << values[i];
    }
    EXPECT_EQ(GetSinCosDll().Log10Call32f(values.data(), -5, result.data()), -1);
}

}  // namespace
}  // namespace kestrel
