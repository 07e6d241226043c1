/*
 * Checks two HUD widgets: a fill bar that hands its rate to an image, and a warning sign that
 * opens and folds by scaling its height. The sign tests read the node's scale after counted fixed
 * steps, so the counts place each check inside one phase of the animation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/media/media.h"
#include "game/ui/UIFillBar.h"
#include "game/ui/UIWarning.h"
#include "support/game_host.h"

TEST(UIFillBarTest, SetFillPassesTheRateThrough) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Bar", "components": [{"type": "UIFillBar", "_ImgFill": "Bar/Fill"}],
                 "children": [{"name": "Fill", "components": [{"type": "Image", "fillMethod": "Horizontal"}]}]},
                {"name": "Bare", "components": [{"type": "UIFillBar"}]}])");
    auto* image = g.host.find("Fill")->getComponent<engine::Image>();
    // The 1.25 shows that a rate above 1 reaches the image unclamped.
    for (float rate : {0.5f, 0.f, 1.f, 1.25f}) {
        g.host.find("Bar")->getComponent<UIFillBar>()->SetFill(rate);
        EXPECT_EQ(image->fillAmount(), rate);
    }
    g.host.find("Bare")->getComponent<UIFillBar>()->SetFill(0.3f);  // no image: nothing to do
}

// The sign opens in tenths with a 0.02 s step, starting from the scale it found, ends exactly
// open, holds 0.75 s and folds away the same way.
TEST(UIWarningTest, SmoothShowOpensHoldsAndFolds) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Warning", "components": [{"type": "UIWarning"}]}])");
    g.host.runFixedSteps(1);
    engine::Node& n = g.host.find("Warning")->node();
    // Start folds the sign to zero height, so it stays unseen until something shows it.
    EXPECT_EQ(n.localScale(), engine::Vec3(1, 0, 1));
    n.setLocalScale({1, 0.f, 1});
    g.host.find("Warning")->getComponent<UIWarning>()->SmoothShow();
    std::vector<float> heights{n.localScale().y};  // the first step writes the start unchanged
    for (int i = 0; i < 12; ++i) {
        g.host.runFixedSteps(1);
        heights.push_back(n.localScale().y);
    }
    EXPECT_EQ(heights[0], 0.f);
    for (size_t i = 1; i < heights.size() && heights[i] < 1.f; ++i) EXPECT_NEAR(heights[i], 0.1f * float(i), 1e-4f) << i;
    EXPECT_EQ(heights.back(), 1.f);
    EXPECT_EQ(n.localScale(), engine::Vec3(1));
    // Open until 0.2 s + 0.75 s, then folded 0.2 s later.
    g.host.runFixedSteps(30);
    EXPECT_EQ(n.localScale().y, 1.f);
    // 42 steps or 0.84 s are done; nine more make 1.02 s, inside the fold from 0.95 s to 1.15 s.
    g.host.runFixedSteps(9);
    EXPECT_GT(n.localScale().y, 0.f);  // folding
    EXPECT_LT(n.localScale().y, 1.f);
    // 62 steps in all, 1.24 s: past the end of the fold.
    g.host.runFixedSteps(11);
    EXPECT_EQ(n.localScale(), engine::Vec3(1, 0, 1));
}

TEST(UIWarningTest, SmoothHideFoldsFromWhereverItIsAndHardHideAtOnce) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Warning", "components": [{"type": "UIWarning"}]}])");
    g.host.runFixedSteps(1);
    engine::Node& n = g.host.find("Warning")->node();
    auto* warning = g.host.find("Warning")->getComponent<UIWarning>();
    n.setLocalScale({1, 0.6f, 1});
    warning->SmoothHide();
    g.host.runFixedSteps(1);
    // The fold shrinks in proportion to the height it found: 0.6 * 0.9 = 0.54, where a fixed step
    // of 0.1 would give 0.5.
    EXPECT_NEAR(n.localScale().y, 0.54f, 1e-4f);
    g.host.runFixedSteps(12);
    EXPECT_EQ(n.localScale(), engine::Vec3(1, 0, 1));
    n.setLocalScale({1, 1, 1});
    // No step runs before the check, so the hide has to take effect within the call.
    warning->HardHide();
    EXPECT_EQ(n.localScale(), engine::Vec3(1, 0, 1));
}
