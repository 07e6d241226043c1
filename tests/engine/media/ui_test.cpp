/*
 * Exercises the UI from input to drawing: which button a tap reaches, how handlers are bound and
 * run, how rectangles are laid out, and which draw items come out. Input tests set the global
 * pointer state and then run a frame, since the UI system handles it during the frame; the effect
 * is read from a Clicker's counters. Layout and drawing tests read rectangles or collected draw
 * items directly, without a frame. Screen size comes from the same pointer state, with the default
 * 720x1280 matching the canvas's reference size at a scale of 1.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "media_fixture.h"

using namespace engine;
using media_testing::Clicker;
using media_testing::MediaTest;

namespace {

// A centred button inside a panel, under a full-screen overlay drawn after it.
const char* kMenu = R"([
  {"name": "Logic", "components": [{"type": "Clicker"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
        {"type": "Group"}],
     "children": [
       {"name": "Play", "components": [
          {"type": "UiRect", "offsetMin": [-100, -50], "offsetMax": [100, 50]},
          {"type": "Image", "colour": "#00FF56"},
          {"type": "Button", "onClick": {"target": "Logic", "component": "Clicker", "operation": "Hit"}}]}]},
    {"name": "Overlay", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
        {"type": "Group"},
        {"type": "Image", "colour": "#000000"}]}
  ]}
])";

// Builds the menu anew for each test and keeps pointers to the parts the tests adjust. The overlay
// starts out active and opaque, so a test that wants to reach the button must first get it out of
// the way.
struct MenuTest : MediaTest {
    void SetUp() override {
        build(kMenu);
        // Looked up once while the whole scene is active; the pointers are used later even when
        // the overlay has been deactivated.
        logic = t.host.find("Logic")->getComponent<Clicker>();
        panel = t.host.find("Panel")->getComponent<Group>();
        overlay = t.host.find("Overlay")->getComponent<Group>();
    }
    // Taps the centre of the 720x1280 screen for one frame; returns the presses it caused.
    int tapCentre() {
        // Returns a difference, not the total, so a test can tap repeatedly without resetting the
        // counter.
        int before = logic->hits;
        // Puts press and release into the same frame; the frame that follows handles both.
        pointerTap(360, 640);
        t.host.runFrame(1.f / 60);
        return logic->hits - before;
    }
    Clicker* logic = nullptr;
    Group* panel = nullptr;
    Group* overlay = nullptr;
};

// One setting of both groups and the number of presses a tap on the centre should cause.
struct GateCase {
    const char* name;
    bool overlayActive;
    float overlayAlpha;
    bool overlayInteractable, overlayBlocks;
    float panelAlpha;
    bool panelInteractable, panelBlocks;
    int presses;
};

// Two questions decide a tap: does something above swallow it, and can the button itself be
// pressed? An overlay swallows it while active, blocking and above zero alpha, whether or not it
// is interactable. The button in turn needs its panel to be visible, interactable and blocking.
TEST_F(MenuTest, GroupsDecideWhetherTheButtonBelowGetsTheTap) {
    const GateCase cases[] = {
        {"visible blocking overlay swallows", true, 1, true, true, 1, true, true, 0},
        {"locked blocking overlay swallows", true, 1, false, true, 1, true, true, 0},
        {"faintly visible overlay still swallows", true, 0.05f, true, true, 1, true, true, 0},
        {"overlay not blocking lets it through", true, 1, false, false, 1, true, true, 1},
        {"faded-out overlay lets it through", true, 0, true, true, 1, true, true, 1},
        {"inactive overlay lets it through", false, 1, true, true, 1, true, true, 1},
        {"locked panel stops its button", false, 1, true, true, 1, false, true, 0},
        {"hidden panel stops its button", false, 1, true, true, 0, true, true, 0},
        {"panel not blocking lets taps pass its button", false, 1, true, true, 1, true, false, 0},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes all seven settings for each case, because the same scene serves the whole table
        // and leftovers from the previous row would otherwise decide the result.
        overlay->object().setActive(c.overlayActive);
        overlay->setAlpha(c.overlayAlpha);
        overlay->setInteractable(c.overlayInteractable);
        overlay->setBlocksTouches(c.overlayBlocks);
        panel->setAlpha(c.panelAlpha);
        panel->setInteractable(c.panelInteractable);
        panel->setBlocksTouches(c.panelBlocks);
        EXPECT_EQ(tapCentre(), c.presses);
    }
}

// Fades its group out over half a second, like a loading screen going away.
class Fader : public Component {
    ENGINE_COMPONENT(Fader, Component)
public:
    void update() override {
        // Subtracts 2 per second, which takes alpha from 1 to 0 in half a second, and leaves it to
        // the setter to stop at 0.
        if (auto* g = object().getComponent<Group>()) g->setAlpha(g->alpha() - 2.f * host().time().deltaTime());
    }
};

// The fade runs during the frames themselves, including the one inside tapCentre, so those frames
// count towards the total too.
TEST_F(MenuTest, ATapGoesThroughOnceTheOverlayHasFadedOut) {
    // This component belongs to this test alone, so the fixture has not registered it.
    registerComponent<Fader>();
    overlay->object().addComponent<Fader>();
    EXPECT_EQ(tapCentre(), 0) << "still opaque";
    // At 2/60 per frame, the first tap's frame and these ten bring alpha to about 1 - 11/30 =
    // 0.63.
    for (int i = 0; i < 10; ++i) t.host.runFrame(1.f / 60);
    EXPECT_GT(overlay->alpha(), 0.f);
    EXPECT_EQ(tapCentre(), 0) << "half faded: still blocks";
    // About 0.6 is left after the second tap, which takes 18 frames to fade; the remaining ones
    // push against the lower limit.
    for (int i = 0; i < 30; ++i) t.host.runFrame(1.f / 60);
    // Exact zero matters: a faintly visible overlay still swallows taps, so a tiny remainder would
    // keep the button out of reach.
    EXPECT_EQ(overlay->alpha(), 0.f) << "the setter clamps at 0";
    EXPECT_EQ(tapCentre(), 1);
}

// A press fires on release, and just when the finger lifts over the button. Two frames with the
// finger down show that holding doesn't count, and a release in the corner shows that leaving
// cancels it.
TEST_F(MenuTest, OnlyAReleaseOverTheButtonPressesIt) {
    overlay->object().setActive(false);
    pointerDown(360, 640);
    t.host.runFrame(1.f / 60);
    t.host.runFrame(1.f / 60);
    EXPECT_EQ(logic->hits, 0) << "holding is not a tap";
    pointerUp(10, 10);
    t.host.runFrame(1.f / 60);
    EXPECT_EQ(logic->hits, 0) << "released off the button";
    // If the flag outlived its frame, the next frame would take the same release for a new one.
    EXPECT_FALSE(pointer().releasedThisFrame) << "the media system clears the per-frame flags";
    EXPECT_EQ(tapCentre(), 1);
    // A further frame without new input must not repeat the press.
    t.host.runFrame(1.f / 60);
    EXPECT_EQ(logic->hits, 1) << "one tap, one press";
}

// A press belongs to the button it began on: a finger that went down elsewhere (steering), or
// before the button could be pressed, clicks nothing when it lifts over it.
TEST_F(MenuTest, AButtonFiresOnlyForAPressThatBeganOnItWhileItCouldBePressed) {
    // How the panel is changed before the finger goes down, so that the button can't be pressed at
    // that moment.
    enum class Before { Nothing, LockPanel, HidePanel };
    // The button covers x 260 to 460 and y 590 to 690, so (370, 650) is still on it while (360,
    // 900) lies below it. The first case also shows that a small slide within the button doesn't
    // cancel the press.
    struct Case {
        const char* name;
        float downX, downY;
        Before whileDown;  // how the button stands when the finger goes down (shown again after)
        float upX, upY;
        int presses;
    } cases[] = {
        {"down and up on the button", 360, 640, Before::Nothing, 370, 650, 1},
        {"down beside it, lifted over it", 360, 900, Before::Nothing, 360, 640, 0},
        {"down on it, dragged off and lifted", 360, 640, Before::Nothing, 360, 900, 0},
        {"down on it while it was locked", 360, 640, Before::LockPanel, 360, 640, 0},
        {"down on it while it was hidden", 360, 640, Before::HidePanel, 360, 640, 0},
    };
    // Out of the way for the whole table, so that the panel alone decides.
    overlay->object().setActive(false);
    for (const Case& c : cases) {
        // Sets both properties in each case, which also undoes the previous one.
        panel->setInteractable(c.whileDown != Before::LockPanel);
        panel->setAlpha(c.whileDown == Before::HidePanel ? 0.f : 1.f);
        const int before = logic->hits;
        pointerDown(c.downX, c.downY);
        t.host.runFrame(1.f / 60);
        // The button is made pressable a frame before the finger lifts, so a system that checked
        // its state just at release would wrongly fire in the last two cases.
        panel->setInteractable(true);  // the screen is shown and pressable before the lift
        panel->setAlpha(1.f);
        t.host.runFrame(1.f / 60);
        // The move gets its own frame, as with a real drag, so the system sees the finger over the
        // new place before it lifts.
        pointerMove(c.upX, c.upY);
        t.host.runFrame(1.f / 60);
        pointerUp(c.upX, c.upY);
        t.host.runFrame(1.f / 60);
        EXPECT_EQ(logic->hits - before, c.presses) << c.name;
    }
    // Down and up arrive together here, so the system has to note the press before it handles the
    // release, or quick taps would be lost.
    EXPECT_EQ(tapCentre(), 1) << "a tap within one frame still presses";
}

// Around the centre (360, 640), Back covers x 160 to 560, Child 310 to 410 and Later 460 to 660.
// The probes at x 360, 510 and 210 therefore hit Child over Back, Later over Back, and Back alone.
TEST_F(MediaTest, TheTopmostButtonTakesTheTap) {
    build(R"([{"name": "Logic", "components": [{"type": "Clicker"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Back", "components": [{"type": "UiRect", "offsetMin": [-200, -200], "offsetMax": [200, 200]},
             {"type": "Button", "onClick": {"target": "Logic", "operation": "Start"}}],
         "children": [{"name": "Child", "components": [{"type": "UiRect", "offsetMin": [-50, -50], "offsetMax": [50, 50]},
             {"type": "Button", "onClick": {"target": "Logic", "operation": "Hit"}}]}]},
        {"name": "Later", "components": [{"type": "UiRect", "offsetMin": [100, -50], "offsetMax": [300, 50]},
             {"type": "Button", "onClick": {"target": "Logic", "operation": "Hit"}}]}]}])");
    auto* logic = t.host.find("Logic")->getComponent<Clicker>();
    auto* ui = t.host.system<UiSystem>();
    ASSERT_NE(ui, nullptr);
    // Child over its parent; the later sibling over the earlier one where they overlap.
    EXPECT_EQ(&ui->buttonAt(360, 640)->object(), t.host.find("Child"));
    EXPECT_EQ(&ui->buttonAt(360 + 150, 640)->object(), t.host.find("Later"));
    EXPECT_EQ(&ui->buttonAt(360 - 150, 640)->object(), t.host.find("Back"));
    EXPECT_EQ(ui->buttonAt(10, 10), nullptr);
    pointerTap(360 + 150, 640);
    t.host.runFrame(1.f / 60);
    EXPECT_EQ(logic->hits, 1);
    // Back also lies under this point and is bound to Start, so a zero here shows that the tap did
    // not go on to the button beneath.
    EXPECT_EQ(logic->starts, 0);
    // Still readable after the frame has run, so other code can tell that the UI used the tap.
    EXPECT_TRUE(ui->tapCaughtThisFrame());
}

// Bindings are checked while the scene loads, so a typo shows up then and not at the first press.
// Leaving out the component name is allowed; a missing target is not.
TEST_F(MediaTest, BadButtonBindingsAreLoadErrorsNamingFileAndObject) {
    struct Case {
        const char* name;
        const char* handler;
        const char* message;  // "" = loads clean
    };
    const Case cases[] = {
        {"valid", R"({"target": "Logic", "component": "Clicker", "operation": "Hit"})", ""},
        {"any component", R"({"target": "Logic", "operation": "Hit"})", ""},
        {"unknown component type", R"({"target": "Logic", "component": "Clickr", "operation": "Hit"})",
         "unknown component type 'Clickr'"},
        {"component missing on target", R"({"target": "Logic", "component": "Image", "operation": "Hit"})",
         "'Logic' has no Image"},
        {"unknown operation", R"({"target": "Logic", "component": "Clicker", "operation": "Hop"})",
         "Clicker has no operation named 'Hop'"},
        {"no target", R"({"component": "Clicker", "operation": "Hit"})", "has no target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps one case's errors out of the next one's count.
        LogCapture log;
        std::string json = std::string(R"([{"name": "Logic", "components": [{"type": "Clicker"}]},
            {"name": "Bad", "components": [{"type": "UiRect"}, {"type": "Button", "onClick": )") +
                           c.handler + "}]}]";
        // Passes a file name of its own, which the error must quote.
        build(json, "Scenes/Menu.json");
        if (*c.message == 0) {
            EXPECT_TRUE(log.errors().empty()) << log.errors().front();
            continue;
        }
        // Exactly one error: a broken binding should not set off a chain of follow-up messages.
        // The assert also guards front() below.
        ASSERT_EQ(log.errors().size(), 1u);
        const std::string e = log.errors().front();
        EXPECT_NE(e.find("Scenes/Menu.json"), std::string::npos) << e;
        EXPECT_NE(e.find("Bad"), std::string::npos) << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
        // Pressing the broken button logs again but never crashes.
        t.host.findAll<Button>().back()->press();
    }
}

// The listener records the hit count it sees, so a single entry of 1 proves both that it ran once
// and that the bound handler had already run.
TEST_F(MediaTest, PressRunsTheHandlerThenListenersUnlessLocked) {
    build(R"([{"name": "Logic", "components": [{"type": "Clicker"}]},
      {"name": "Go", "components": [{"type": "Button", "onClick": {"target": "Logic", "operation": "Hit"}}]}])");
    auto* logic = t.host.find("Logic")->getComponent<Clicker>();
    auto* button = t.host.find("Go")->getComponent<Button>();
    std::vector<int> order;
    button->addListener([&] { order.push_back(logic->hits); });
    button->press();
    EXPECT_EQ(order, std::vector<int>{1}) << "the listener runs after the bound handler";
    button->setInteractable(false);
    button->press();
    EXPECT_EQ(logic->hits, 1);
    // A press on a locked button is ignored entirely: neither the handler nor the count moves.
    EXPECT_EQ(button->pressCount(), 1);
}

// Offsets are in reference pixels with y up, while the resulting rectangle is in screen pixels
// with y down from the top left. On the 1080 wide screen the scale is 1080 / 720 = 1.5, so an
// inset of 20 becomes 30, the width 1080 - 2 * 30 = 1020 and the height 100 * 1.5 = 150. In the
// last case the bottom-left corner (260, 690) stays put while the size becomes 100 by 200, so the
// top moves up to 490.
TEST_F(MediaTest, LayoutScalesByWidthAndHonoursAnchorsPivotsAndSafeMargins) {
    struct Case {
        const char* name;
        int screenW, screenH;
        SafeMargins margins;
        const char* rect;  // the UiRect fields
        Vec3 nodeScale;
        Rect expected;
    };
    const Case cases[] = {
        {"centred box at reference size", 720, 1280, {}, R"("offsetMin": [-100, -50], "offsetMax": [100, 50])",
         Vec3(1), {260, 590, 200, 100}},
        {"top bar on a wider screen", 1080, 1920, {},
         R"("anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [20, -120], "offsetMax": [-20, -20])", Vec3(1),
         {30, 30, 1020, 150}},
        {"taller screen keeps the width scale", 720, 1600, {},
         R"("anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 100])", Vec3(1),
         {0, 1500, 720, 100}},
        {"safe area pushes the top bar down", 720, 1280, {0, 0, 60, 0},
         R"("anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [0, -100], "offsetMax": [0, 0], "safeArea": true)",
         Vec3(1), {0, 60, 720, 100}},
        {"scaled about a bottom-left pivot", 720, 1280, {},
         R"("offsetMin": [-100, -50], "offsetMax": [100, 50], "pivot": [0, 0])", Vec3(0.5f, 2, 1),
         {260, 490, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout reads the screen size and margins from these globals, so they have to be set
        // before the rectangle is asked for.
        pointer().screenWidth = c.screenW;
        pointer().screenHeight = c.screenH;
        safeMargins() = c.margins;
        SceneObject* root = build(std::string(R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "E", "components": [{"type": "UiRect", )") + c.rect + "}]}]}]");
        SceneObject* e = &root->node().child(0)->object();
        // Node scale applies about the pivot after anchors and offsets have given the unscaled
        // box.
        e->node().setLocalScale(c.nodeScale);
        Rect r = e->getComponent<UiRect>()->screenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f);
        // Removes this case's canvas so the scenes don't pile up in the host.
        t.host.destroyImmediate(root);
    }
}

// Box spans x 160 to 560 and y 540 to 740. Corner is anchored to its top right, (560, 540), and
// reaches 40 pixels left and down, which gives the rectangle starting at (520, 540).
TEST_F(MediaTest, ChildrenLayOutInsideTheirParentAndFollowItsMovement) {
    build(R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Box", "components": [{"type": "UiRect", "offsetMin": [-200, -100], "offsetMax": [200, 100]}],
         "children": [{"name": "Corner", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
              "offsetMin": [-40, -40], "offsetMax": [0, 0]}]}]}]}])");
    SceneObject* corner = t.host.find("Corner");
    EXPECT_EQ(corner->getComponent<UiRect>()->screenRect(), (Rect{520, 540, 40, 40}));
    t.host.find("Box")->node().setLocalPosition({10, 20, 0});  // reference pixels, y up
    // Moving the parent 10 right and 20 up shifts the child to x 530 and, as screen y points down,
    // to y 520. The change is visible at once, without running a frame.
    EXPECT_EQ(corner->getComponent<UiRect>()->screenRect(), (Rect{530, 520, 40, 40}));
}

// A group's effective state combines its own settings with those of the groups above it: alphas
// multiply, and one locked ancestor is enough to lock everything below.
TEST_F(MediaTest, GroupAlphaIsClampedAndMultipliesDownTheTree) {
    build(R"([{"name": "C", "components": [{"type": "Canvas"}, {"type": "Group", "alpha": 0.5}], "children": [
        {"name": "Bar", "components": [{"type": "UiRect"}, {"type": "Group", "alpha": 0.5, "interactable": false},
            {"type": "Image", "colour": "#FFFFFF80", "fillMethod": "Horizontal", "fillAmount": 0.25}],
         "children": [{"name": "Label", "components": [{"type": "UiRect"}, {"type": "Group", "blocksTouches": false},
            {"type": "TextLabel", "text": "Go", "fontSize": 40}]}]}]}])");
    auto* outer = t.host.find("C")->getComponent<Group>();
    auto* inner = t.host.find("Label")->getComponent<Group>();
    // Values outside 0 to 1 are pulled to the nearer end.
    for (auto [set, expected] : {std::pair{-0.5f, 0.f}, {0.3f, 0.3f}, {2.f, 1.f}}) {
        outer->setAlpha(set);
        EXPECT_EQ(outer->alpha(), expected);
    }
    outer->setAlpha(0.5f);
    // 0.5 from the canvas times 0.5 from Bar; Label's own group leaves its alpha at the default of
    // 1.
    EXPECT_FLOAT_EQ(inner->effectiveAlpha(), 0.25f);
    EXPECT_FALSE(inner->effectiveInteractable());
    EXPECT_FALSE(inner->effectiveBlocksTouches());
    // Label's setting doesn't travel upwards, so the canvas group still blocks.
    EXPECT_TRUE(outer->effectiveBlocksTouches());

    pointer().screenWidth = 1440;  // twice the reference width
    pointer().screenHeight = 2560;
    auto items = collectUi(t.host);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Rect) << "the parent draws under its child";
    // The image's own alpha, 0x80 or 128/255, is multiplied by the inherited 0.25, so the renderer
    // receives the finished value in the colour.
    EXPECT_FLOAT_EQ(items[0].colour.a, (128.f / 255.f) * 0.25f);
    EXPECT_EQ(items[0].fillAmount, 0.25f);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text, "Go");
    // Font size follows the canvas scale: 40 * 1440 / 720 = 80 pixels.
    EXPECT_FLOAT_EQ(items[1].fontPixels, 80.f);
    EXPECT_FLOAT_EQ(items[1].alpha, 0.25f);

    outer->setAlpha(0.f);
    EXPECT_TRUE(collectUi(t.host).empty()) << "a faded-out group hides everything below it";
}

// Unlike group alpha, the fill amount is not clamped: 1.7 and -0.2 reach the draw item as they
// are, so code that draws it has to expect values outside 0 to 1.
TEST_F(MediaTest, FillAmountPassesThroughUnchanged) {
    SceneObject* root = build(R"([{"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Fill", "components": [{"type": "UiRect"}, {"type": "Image", "fillMethod": "Vertical"}]}]}])");
    (void)root;
    auto* image = t.host.find("Fill")->getComponent<Image>();
    for (float amount : {0.f, 0.37f, 1.f, 1.7f, -0.2f}) {
        image->setFillAmount(amount);
        EXPECT_EQ(image->fillAmount(), amount);
        auto items = collectUi(t.host);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].fillAmount, amount);
        EXPECT_EQ(items[0].fillMethod, FillMethod::Vertical);
    }
}

// The canvas with the higher sort order is created first, so creation order alone would give the
// wrong result. Lower orders come first in the list and are thus drawn beneath later ones.
TEST_F(MediaTest, TextLabelsKeepTheirTextAndCanvasesDrawInSortOrder) {
    build(R"([{"name": "Top", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
                {"name": "T", "components": [{"type": "TextLabel", "text": "top", "alignment": "Left"}]}]},
              {"name": "Bottom", "components": [{"type": "Canvas"}], "children": [
                {"name": "B", "components": [{"type": "TextLabel", "text": "bottom"}]}]}])");
    auto* label = t.host.find("B")->getComponent<TextLabel>();
    label->setText("Level 3");
    EXPECT_EQ(label->text(), "Level 3");
    auto items = collectUi(t.host);
    ASSERT_EQ(items.size(), 2u);
    // The text set a moment ago is what gets collected, not the one from the scene file.
    EXPECT_EQ(items[0].text, "Level 3");
    EXPECT_EQ(items[1].text, "top");
    EXPECT_EQ(items[1].alignment, TextAlignment::Left);
    EXPECT_EQ(items[1].rect, (Rect{0, 0, 720, 1280})) << "without a UiRect an element fills its parent";
}

// The canvas is 200 by 100 reference units at a scale of 0.01, so 2 by 1 in the world. Value
// occupies the upper 50 of its 100 units of height, which puts its centre 25 units, or 0.25 in the
// world, above the canvas centre at y = 2.
TEST_F(MediaTest, WorldSpaceCanvasItemsFollowTheirNode) {
    build(R"([{"name": "Gate", "position": [0, 2, 10], "children": [
        {"name": "Info", "scale": [0.01, 0.01, 0.01], "components": [
            {"type": "Canvas", "screenSpace": false, "referenceWidth": 200, "referenceHeight": 100}],
         "children": [{"name": "Value", "components": [{"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
             "offsetMin": [-50, -50], "offsetMax": [50, 0]}, {"type": "TextLabel", "text": "+5"}]}]}]}])");
    auto items = collectUi(t.host);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].worldSpace);
    EXPECT_NEAR(items[0].worldPosition.y, 2.f + 0.25f, 1e-4f) << "a quarter of the canvas height above its centre";
    t.host.find("Gate")->node().setPosition({4, 2, 10});
    // Collected anew after the move, since the earlier list holds the old position.
    EXPECT_NEAR(collectUi(t.host)[0].worldPosition.x, 4.f, 1e-4f);
    EXPECT_EQ(t.host.system<UiSystem>()->buttonAt(360, 640), nullptr);
}

}  // namespace
