/*
 * Runs Animator and ClipPlayer on small objects built from inline JSON, then checks states, poses
 * and events after a counted number of host frames. Animator moves between named states by
 * trigger, cross-fade or direct play, while ClipPlayer plays named clips that can overlap on
 * layers. Both write poses to node transforms during runFrame, so a test changes something, runs
 * frames and then reads the node. A Clicker on the same object counts the operations named by clip
 * events. Other tests cover clips shared between clones and faulty data that must not stop the
 * host.
 */
#include <gtest/gtest.h>

#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "media_fixture.h"

using namespace engine;
using media_testing::Clicker;
using media_testing::MediaTest;

namespace {

// An arm that idles at y = 0 and jumps its "Body" child to y = 2 (with a quarter turn).
const char* kRobot = R"([{"name": "Robot", "components": [{"type": "Clicker"}, {"type": "Animator",
  "clips": [
    {"name": "Idle", "length": 1, "loop": true,
     "tracks": [{"path": "Body", "keys": [{"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}],
     "events": [{"time": 0.5, "operation": "Hit"}]},
    {"name": "Jump", "length": 0.5,
     "tracks": [{"path": "Body", "keys": [{"time": 0, "position": [0, 2, 0], "rotation": [0, 90, 0]}]}],
     "events": [{"time": 0, "operation": "Start"}]}],
  "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Jump", "clip": "Jump"}],
    "transitions": [{"trigger": "Jump", "to": "Jump"}, {"from": "Jump", "to": "Idle"}]}]}],
  "children": [{"name": "Body"}]}])";

// Builds a new robot for each test. The pointers refer to parts of that robot, so animator must
// not be used once a test has destroyed the component.
struct AnimatorTest : MediaTest {
    void SetUp() override {
        robot = build(kRobot);
        animator = robot->getComponent<Animator>();
        clicker = robot->getComponent<Clicker>();
        body = robot->node().find("Body");
    }
    // Advances the host by n * dt seconds; at the default step, 20 frames make one second.
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) t.host.runFrame(dt);
    }
    SceneObject* robot = nullptr;
    Animator* animator = nullptr;
    Clicker* clicker = nullptr;
    Node* body = nullptr;
};

TEST_F(AnimatorTest, ATriggerTakesItsTransitionAndTheEndOfAClipTakesTheExitOne) {
    frames(1);
    EXPECT_EQ(animator->currentState(), "Idle");
    // Setting the trigger does not change the state by itself; the next frame takes the
    // transition. The way back to Idle has no trigger and is taken when Jump's clip ends.
    animator->setTrigger("Jump");
    frames(1);
    EXPECT_EQ(animator->currentState(), "Jump");
    EXPECT_FALSE(animator->isTriggerSet("Jump")) << "the transition used the trigger";
    EXPECT_NEAR(body->localPosition().y, 2.f, 1e-5f) << "the pose is written in the same frame";
    EXPECT_EQ(clicker->starts, 1) << "an event at time 0 fires on entry";
    frames(12);  // 0.6 s: past the end of the half-second jump
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_NEAR(body->localPosition().y, 0.f, 1e-5f);
    EXPECT_EQ(clicker->starts, 1);
}

TEST_F(AnimatorTest, CrossFadeNamesTheNewStateAtOnceAndBlendsThePose) {
    frames(2);
    // The fade is a fraction of the state being left. Measured against Jump's 0.5 s it would last
    // 0.2 s and be over after the four frames below.
    animator->crossFade("Jump", 0.4f);  // 0.4 of Idle's 1 s length
    EXPECT_EQ(animator->currentState(), "Jump");
    frames(4);  // 0.2 s of 0.4
    EXPECT_TRUE(animator->isInTransition());
    // Halfway through the fade both states weigh 0.5, so y is midway between 0 and 2, and the turn
    // midway between 0 and 90 degrees.
    EXPECT_NEAR(body->localPosition().y, 1.f, 1e-4f);
    EXPECT_NEAR(toEuler(body->localRotation()).y, 45.f, 0.5f) << "rotations blend on the short arc";
    // Nine frames make 0.45 s, which is past the 0.4 s fade but short of Jump's end at 0.5 s,
    // where the exit transition would lead back to Idle.
    frames(5);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_NEAR(body->localPosition().y, 2.f, 1e-4f);
    // The arguments are state, layer and normalised start time. The change shows at once, with no
    // frame in between.
    animator->play("Idle", 0, 0.25f);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.25f);
}

TEST_F(AnimatorTest, ClipEventsFireOncePerPass) {
    // Each case covers frames * dt seconds from the start of Idle. The steps are exact in binary,
    // so 4 * 0.125 lands precisely on the event at 0.5 s. In 3 s the event is passed at 0.5, 1.5
    // and 2.5.
    struct Case {
        const char* name;
        int frames;
        float dt;
        int hits;
    };
    // Idle loops every second with an event at 0.5 s.
    const Case cases[] = {
        {"before the first pass reaches it", 3, 0.125f, 0},
        {"exactly at it", 4, 0.125f, 1},
        {"three passes in small steps", 24, 0.125f, 3},
        {"one long frame spanning two passes", 1, 2.f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raises the limit on a frame's length so that the 2 s frame is not cut short and really
        // spans two passes.
        t.host.time().setMaximumDeltaTime(10.f);
        // Starts the clip again from 0, so time left over from the previous case cannot shift the
        // count.
        animator->play("Idle");
        clicker->hits = 0;
        frames(c.frames, c.dt);
        EXPECT_EQ(clicker->hits, c.hits);
    }
    // The last case ran 2 s of a 1 s clip, and the value is 2 because it does not wrap back to 0
    // at each loop.
    EXPECT_NEAR(animator->normalizedTime(), 2.f, 1e-4f) << "normalised time counts the passes";
}

TEST_F(AnimatorTest, DisablingOrRemovingTheAnimatorStopsIt) {
    frames(1);
    animator->setEnabled(false);
    // A trigger set while the animator is disabled is kept: five frames change nothing, and the
    // first frame after enabling takes the transition.
    animator->setTrigger("Jump");
    frames(5);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_NEAR(body->localPosition().y, 0.f, 1e-5f);
    animator->setEnabled(true);
    frames(1);
    EXPECT_EQ(animator->currentState(), "Jump");
    t.host.destroyImmediate(animator);
    // Neither clip ever puts Body at y = 7, so an animator that still ran would overwrite the
    // value and be noticed.
    body->setLocalPosition({0, 7, 0});
    frames(3);
    EXPECT_EQ(body->localPosition().y, 7.f);
}

TEST_F(MediaTest, ClonesShareTheirTemplatesClipsAndAnOverrideGetsItsOwn) {
    // kRobot is an array as build() takes it, but a template file holds a single object, hence the
    // [0].
    t.writeContent("Robot.json", Json::parse(kRobot)[0].dump());
    SceneObject* proto = t.host.resources().loadTemplate("Robot");
    ASSERT_NE(proto, nullptr);
    const Json saved = saveTree(*proto);
    SceneObject* a = t.host.instantiate("Robot", Vec3(0.f), kIdentityRotation);
    SceneObject* b = t.host.instantiate("Robot", Vec3(0.f), kIdentityRotation);
    // Lists one clip of its own. The template's two clips are replaced as a whole, not merged by
    // name.
    SceneObject* tall = build(R"([{"template": "Robot", "name": "Tall", "components": [{"type": "Animator", "clips": [
        {"name": "Idle", "length": 1, "loop": true, "tracks": [{"path": "Body", "keys": [{"time": 0, "position": [0, 5, 0]}]}]}]}]}])");
    ASSERT_TRUE(a && b && tall);
    auto* original = proto->getComponent<Animator>()->findClip("Idle");
    EXPECT_EQ(a->getComponent<Animator>()->findClip("Idle"), original) << "clones read one copy of the keys";
    EXPECT_NE(tall->getComponent<Animator>()->findClip("Idle"), original);
    EXPECT_EQ(tall->getComponent<Animator>()->findClip("Jump"), nullptr) << "an override replaces the list";
    {
        LogCapture log;
        // The number 5 is not a list of clips, so the override is refused with an error and the
        // object is still built.
        SceneObject* odd = build(R"([{"template": "Robot", "components": [{"type": "Animator", "clips": 5}]}])");
        ASSERT_NE(odd, nullptr);
        EXPECT_FALSE(log.errors().empty());
        ASSERT_NE(odd->getComponent<Animator>()->findClip("Jump"), nullptr) << "a refused override keeps the clips";
        EXPECT_EQ(odd->getComponent<Animator>()->findClip("Jump")->length, 0.5f);
    }

    t.host.runFrame(0.05f);
    a->getComponent<Animator>()->setTrigger("Jump");
    t.host.runFrame(0.05f);
    // Both clones read the same clip data, yet a trigger on one must leave the other in Idle: the
    // playing state belongs to the component, not to the clip.
    EXPECT_NEAR(a->node().find("Body")->localPosition().y, 2.f, 1e-5f);
    EXPECT_NEAR(b->node().find("Body")->localPosition().y, 0.f, 1e-5f) << "each clone plays on its own";
    EXPECT_NEAR(tall->node().find("Body")->localPosition().y, 5.f, 1e-5f);
    EXPECT_EQ(b->getComponent<Animator>()->currentState(), "Idle");

    EXPECT_EQ(saveTree(*proto), saved) << "the override left the template's clips alone";
    EXPECT_EQ(saveTree(*b), saved) << "a clone saves like its template";
    // Index 1 is the Animator, since Clicker comes first in the template's component list.
    EXPECT_EQ(saveTree(*tall)["components"][1]["clips"][0]["tracks"][0]["keys"][0]["position"], Json::array({0.0, 5.0, 0.0}));
}

TEST_F(MediaTest, BadAnimatorDataIsLoggedNotFatal) {
    LogCapture log;
    // Four names here or below lead nowhere: a node, a clip, a state and the state passed to
    // play(). The log is checked at the end, so it does not matter whether a name is reported on
    // loading or on use.
    SceneObject* o = build(R"([{"name": "Broken", "components": [{"type": "Animator",
        "clips": [{"name": "A", "tracks": [{"path": "Missing/Node", "keys": [{"time": 0, "position": [1, 1, 1]}]}]}],
        "layers": [{"states": [{"name": "S", "clip": "NoClip"}, {"name": "T", "clip": "A"}],
                    "transitions": [{"trigger": "Go", "to": "Nowhere"}]}]}]}])");
    auto* a = o->getComponent<Animator>();
    a->setTrigger("Go");
    a->play("Unknown");
    t.host.runFrame(0.1f);
    // T has a real clip whose track names an absent node. It must still become the current state,
    // although there is nothing to move.
    a->play("T");
    t.host.runFrame(0.1f);
    EXPECT_TRUE(log.contains("NoClip"));
    EXPECT_TRUE(log.contains("Nowhere"));
    EXPECT_TRUE(log.contains("Unknown"));
    EXPECT_EQ(a->currentState(), "T");
}

TEST_F(MediaTest, TracksNamingOneNodeBlendAsOneAndANodeMadeAgainIsFoundAgain) {
    // "Arm" and "./Arm" are two spellings of one node. Their samples 1 and 3 must average to 2; if
    // one track simply overwrote the other, x would be 1 or 3.
    SceneObject* o = build(R"([{"name": "Puppet", "components": [{"type": "Animator",
        "clips": [{"name": "Pose", "loop": true, "tracks": [
            {"path": "Arm", "keys": [{"time": 0, "position": [1, 0, 0]}]},
            {"path": "./Arm", "keys": [{"time": 0, "position": [3, 0, 0]}]}]}],
        "layers": [{"states": [{"name": "S", "clip": "Pose"}]}]}],
      "children": [{"name": "Arm"}]}])");
    t.host.runFrame(0.1f);
    EXPECT_NEAR(o->node().find("Arm")->localPosition().x, 2.f, 1e-5f) << "both samples, averaged";

    t.host.destroyImmediate(&o->node().find("Arm")->object());
    t.host.runFrame(0.1f);  // nothing to animate: no harm
    // The new node has the same name and parent as the destroyed one, so the tracks have to look
    // their path up again and not hold on to the old node.
    SceneObject* arm = t.host.createObject("Arm", &o->node());
    t.host.runFrame(0.1f);
    EXPECT_NEAR(arm->node().localPosition().x, 2.f, 1e-5f);
}

// Two clips on one node plus an overlay clip on a second layer.
const char* kPlayer = R"([{"name": "Door", "components": [{"type": "Clicker"}, {"type": "ClipPlayer", "defaultClip": "Closed",
  "clips": [
    {"name": "Closed", "length": 1, "loop": true, "tracks": [{"keys": [{"time": 0, "position": [0, 0, 0]}]}]},
    {"name": "Open", "length": 1, "tracks": [{"keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [4, 0, 0]}]}],
     "events": [{"time": 1, "operation": "Hit"}]},
    {"name": "Shake", "length": 1, "loop": true, "tracks": [{"keys": [{"time": 0, "scale": [2, 2, 2]}]}]}]}]}])";

TEST_F(MediaTest, ClipPlayerPlaysFadesAndLayersNamedClips) {
    // The tracks have no path, so these clips move the door object itself.
    SceneObject* door = build(kPlayer);
    auto* player = door->getComponent<ClipPlayer>();
    auto* clicker = door->getComponent<Clicker>();
    EXPECT_TRUE(player->isPlaying("Closed")) << "the default clip starts on enable";
    player->crossFade("Open", 0.5f);
    for (int i = 0; i < 5; ++i) t.host.runFrame(0.05f);
    // 0.25 s in: Open samples x = 1 at weight 0.5, Closed x = 0 at weight 0.5.
    EXPECT_NEAR(door->node().localPosition().x, 0.5f, 1e-4f);
    // Fifteen frames make 0.75 s, past the 0.5 s fade but before Open's end at 1 s.
    for (int i = 0; i < 10; ++i) t.host.runFrame(0.05f);
    EXPECT_FALSE(player->isPlaying("Closed")) << "the fade stopped the other clip";
    // Now 1.05 s have passed and Open has ended. Its event sits exactly at the end, at time 1, and
    // must fire once even though the clip stops there.
    for (int i = 0; i < 6; ++i) t.host.runFrame(0.05f);
    EXPECT_FALSE(player->isPlaying("Open")) << "a clip that does not loop stops at its end";
    EXPECT_NEAR(door->node().localPosition().x, 4.f, 1e-4f) << "holding its last pose";
    EXPECT_EQ(clicker->hits, 1);

    player->setNormalizedTime("Open", 0.5f);
    player->play("Open");
    // Placed again after play(), so Open stands at its middle whatever play() does with the time.
    player->setNormalizedTime("Open", 0.5f);
    player->setLayer("Shake", 1);
    player->play("Shake");
    EXPECT_TRUE(player->isPlaying("Open")) << "a clip on another layer leaves this one playing";
    // A frame of zero length writes the pose without moving time on: x is half of 4, and the scale
    // comes from Shake on the other layer.
    t.host.runFrame(0.f);
    EXPECT_NEAR(door->node().localPosition().x, 2.f, 1e-4f);
    EXPECT_EQ(door->node().localScale(), Vec3(2.f));
    player->stop();
    EXPECT_FALSE(player->isPlaying());
}

// A cross-fade that takes out all layers fades the overlay out with the clip it replaces; the
// default leaves clips of other layers playing. With no fade time both cut at once.
TEST_F(MediaTest, ClipPlayerCrossFadeCanTakeOutEveryLayer) {
    // shakeAfterHalf is read 0.1 s after the cross-fade begins, shakeAfterAll after 0.21 s, just
    // past the longer fade of 0.2 s.
    struct Case {
        ClipPlayer::FadeOut others;
        float fade;
        bool shakeAfterHalf, shakeAfterAll;
    };
    for (const Case c : {Case{ClipPlayer::FadeOut::SameLayer, 0.2f, true, true}, Case{ClipPlayer::FadeOut::AllLayers, 0.2f, true, false},
                         Case{ClipPlayer::FadeOut::AllLayers, 0.f, false, false}}) {
        // A host of its own for each case keeps clips from one case out of the next. It is not the
        // fixture's host, so media has to be installed on it before the door is built.
        testing_support::TestHost host;
        engine::installMedia(host.host);
        SceneObject* door = host.host.buildObjects(engine::Json::parse(kPlayer), "fade.json").front();
        auto* player = door->getComponent<ClipPlayer>();
        player->setLayer("Shake", 1);
        player->play("Shake");
        ASSERT_TRUE(player->isPlaying("Closed"));
        player->crossFade("Open", c.fade, c.others);
        host.host.runFrame(0.1f);
        EXPECT_EQ(player->isPlaying("Shake"), c.shakeAfterHalf) << c.fade;
        // Closed shares Open's layer and is therefore faded out in all three cases; halfway
        // through, it is still playing unless the fade time is zero.
        EXPECT_EQ(player->isPlaying("Closed"), c.fade > 0.f) << c.fade;
        host.host.runFrame(0.11f);
        EXPECT_EQ(player->isPlaying("Shake"), c.shakeAfterAll) << c.fade;
        EXPECT_FALSE(player->isPlaying("Closed"));
        EXPECT_TRUE(player->isPlaying("Open"));
    }
}

}  // namespace
