#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "game/ui/UIFullScreenEffect.h"
#include "support/game_host.h"

namespace {
// A frame time that adds up exactly in binary.
constexpr float kFrame = 1.f / 32.f;
}  // namespace

// A transition ends once 0.2 s of frame time has gone by; only then does a shown screen take
// input, and a hidden one lets the pointer through.
TEST(UIFullScreenEffect, TransitionsEndAfterTheirTimeAndOnlyThenTakeInput) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Screen", "components": [{"type": "Group"}, {"type": "UIFullScreenEffect", "_CanvasGroup": "Screen"}]}])");
    auto* screen = g.host.find("Screen")->getComponent<UIFullScreenEffect>();
    auto* group = g.host.find("Screen")->getComponent<engine::Group>();
    g.host.runFrame(kFrame);
    EXPECT_FLOAT_EQ(group->alpha(), 0.f);
    EXPECT_FALSE(group->interactable());
    EXPECT_TRUE(screen->_ActivateButton);

    for (bool show : {true, false}) {
        SCOPED_TRACE(show ? "show" : "hide");
        show ? screen->DoShow() : screen->DoHide();
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_TRUE(screen->_OnShow);
            EXPECT_FALSE(group->interactable());
            EXPECT_FALSE(screen->_ActivateButton);
            g.host.runFrame(kFrame);
        }
        // The starting step plus six frames of 1/32 s: 0.21875 s, the first total past 0.2 s.
        EXPECT_FALSE(screen->_OnShow);
        EXPECT_TRUE(screen->_ActivateButton);
        EXPECT_FLOAT_EQ(group->alpha(), show ? 1.f : 0.f);
        EXPECT_EQ(group->interactable(), show);
        EXPECT_EQ(group->blocksTouches(), show);
    }
}

// Halfway through a fade the alpha is halfway; a second transition started meanwhile shares the
// counter, and the first to finish ends the other.
TEST(UIFullScreenEffect, OverlappingTransitionsShareTheirCounter) {
    testing_support::GameHost g;
    g.build(R"([{"name": "Screen", "components": [{"type": "Group"}, {"type": "UIFullScreenEffect", "_CanvasGroup": "Screen"}]}])");
    auto* screen = g.host.find("Screen")->getComponent<UIFullScreenEffect>();
    auto* group = g.host.find("Screen")->getComponent<engine::Group>();
    g.host.runFrame(0.05f);
    screen->DoShow();
    EXPECT_NEAR(group->alpha(), 0.25f, 1e-4f);
    g.host.runFrame(0.05f);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-4f);
    screen->DoHide();
    g.host.runFrame(0.05f);
    g.host.runFrame(0.05f);
    EXPECT_FALSE(screen->_OnShow);
    g.host.runFrame(0.05f);
    EXPECT_FALSE(screen->_OnShow);
    EXPECT_TRUE(screen->_ActivateButton);
}
