/*
 * Runs two components side by side in edit mode and counts their hooks, one without the edit-mode
 * mark and one with it. Leaving edit mode then has to start the unmarked one without starting the
 * other again.
 */
#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "support/test_host.h"

using namespace engine;

namespace {

class PlayOnly : public Component {
    ENGINE_COMPONENT(PlayOnly, Component)
public:
    int starts = 0, frames = 0, steps = 0;
    bool routineRan = false;
    void update() override { ++frames; }
    void fixedUpdate() override { ++steps; }
    // The flag is set only after a wait, so it proves that the frame loop resumed the routine, not
    // merely that it began.
    Routine mark() {
        co_await NextFrame{};
        routineRan = true;
    }

protected:
    void start() override { ++starts; }
};

class EditorTool : public Component {
    ENGINE_COMPONENT(EditorTool, Component)
public:
    // PlayOnly declares no such constant and is held back in edit mode.
    static constexpr bool kRunsInEditMode = true;
    int starts = 0, frames = 0;
    void update() override { ++frames; }

protected:
    void start() override { ++starts; }
};

}  // namespace

// As in a level editor: only the marked tool starts and updates, routines still run, and what
// was held back starts once edit mode ends.
TEST(EditMode, OnlyMarkedComponentsStartAndUpdateUntilEditModeEnds) {
    registerComponent<PlayOnly>();
    registerComponent<EditorTool>();
    testing_support::TestHost t;
    t.host.setEditMode(true);
    SceneObject* o = t.host.createObject("Block");
    auto* play = o->addComponent<PlayOnly>();
    auto* tool = o->addComponent<EditorTool>();
    play->startRoutine(play->mark());
    t.host.runFixedSteps(3);
    EXPECT_EQ(play->starts, 0);
    EXPECT_EQ(play->frames, 0);
    EXPECT_EQ(play->steps, 0);
    EXPECT_TRUE(play->routineRan);
    EXPECT_EQ(tool->starts, 1);
    EXPECT_EQ(tool->frames, 3);

    t.host.setEditMode(false);
    t.host.runFixedSteps(1);
    EXPECT_EQ(play->starts, 1);
    EXPECT_EQ(play->frames, 1);
    EXPECT_EQ(play->steps, 1);
    // Still 1: the tool had already started in edit mode.
    EXPECT_EQ(tool->starts, 1);
}
