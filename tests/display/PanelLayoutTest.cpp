#include "display/PanelLayout.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(PanelLayoutTest, StripsAtTheEdgesAndTwoFifthsForTheSpectrum) {
    struct Case {
        int height;
        PaneRect spectrum;
        PaneRect waterfall;
        PaneRect scale;
    };
    const Case cases[] = {
        {400, {0, 24, 300, 140}, {0, 164, 300, 212}, {0, 376, 300, 24}},
        {48, {0, 24, 300, 0}, {0, 24, 300, 0}, {0, 24, 300, 24}},
        {30, {0, 24, 300, 0}, {0, 24, 300, 0}, {0, 6, 300, 24}},  // heights stop at 0
    };
    for (const Case& c : cases) {
        const PaneStackRects layout = LayOutPanel(300, c.height);
        EXPECT_EQ(layout.header, (PaneRect{0, 0, 300, 24})) << c.height;
        EXPECT_EQ(layout.spectrum, c.spectrum) << c.height;
        EXPECT_EQ(layout.waterfall, c.waterfall) << c.height;
        EXPECT_EQ(layout.scale, c.scale) << c.height;
    }
}

TEST(PanelLayoutTest, ScaleWindowFollowsTheRateAfterAUsableCentre) {
    CPanelScaleRule rule;
    EXPECT_FALSE(rule.SetSampleRate(192000));  // no centre yet
    rule.SetCentreFrequency(50000);
    EXPECT_FALSE(rule.SetSampleRate(192000));  // the low edge would be negative
    rule.SetCentreFrequency(14100000);
    EXPECT_EQ(rule.SetSampleRate(192000), (FrequencyWindow{14004000, 192000}));
    EXPECT_FALSE(rule.SetSampleRate(192000));  // the same again: nothing is cleared
    rule.SetCentreFrequency(14200000);         // a centre alone waits for the next rate
    EXPECT_EQ(rule.SetSampleRate(192000), (FrequencyWindow{14104000, 192000}));
    // A centre above 2^31 Hz and a rate of 0 (a window without span).
    rule.SetCentreFrequency(3000000000U);
    EXPECT_EQ(rule.SetSampleRate(0), (FrequencyWindow{3000000000LL, 0}));
    EXPECT_EQ(rule.SampleRate(), 0U);
}

}  // namespace
}  // namespace kestrel
