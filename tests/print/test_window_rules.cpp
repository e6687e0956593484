// The preview button's place, the whole-page size and the wheel flags.
#include <gtest/gtest.h>

#include <vector>

#include "print/window_rules.h"

namespace vq {
namespace {

TEST(WindowRules, PreviewButtonByCaptionLength) {
    // Printer button at x = 32, 75 wide.
    EXPECT_EQ(PreviewButtonPlace(32, 75, 7).left, 140);  // "Podgląd", "Preview"
    EXPECT_EQ(PreviewButtonPlace(32, 75, 10).width, 75);
    EXPECT_EQ(PreviewButtonPlace(32, 75, 11).left, 109);
    EXPECT_EQ(PreviewButtonPlace(32, 75, 11).width, 137);
}

TEST(WindowRules, WholePageFollowsTheScreen) {
    EXPECT_EQ(WholePageViewSize(1200, 41).height, 1109);
    EXPECT_EQ(WholePageViewSize(1200, 41).width, 792);
    EXPECT_EQ(WholePageViewSize(768, 41).height, 677);
    EXPECT_EQ(WholePageViewSize(768, 41).width, 483);
}

TEST(WindowRules, WheelActsOnEveryOtherNotificationOfADirection) {
    WheelFlags flags;
    std::vector<bool> acted;
    for (bool down : {true, true, true, false, true, false, false}) acted.push_back(WheelActs(flags, down));
    // down: 1st acts, 2nd not, 3rd acts; up: 1st acts; down 4th not; up 2nd not, 3rd acts.
    EXPECT_EQ(acted, (std::vector<bool>{true, false, true, true, false, false, true}));
}

}  // namespace
}  // namespace vq
