/*
 * Checks when component hooks, routines, scheduled calls, destruction and scene changes take
 * effect, by driving a host frame by frame. Probe writes each hook into the shared list g_events,
 * which the tests clear before the part they want to compare, and RoutineUser keeps its own record
 * of where its routines got to. The fixture builds a new host for each test and registers the
 * components before any is added. Fixed steps last 0.02 s here, which is where most frame counts
 * in the tests come from.
 */
#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "support/test_host.h"

using namespace engine;

namespace {
// Shared by all Probes, so the order across objects can be compared. It outlives a test, and SetUp
// therefore empties it.
std::vector<std::string> g_events;

class Probe : public Component {
    ENGINE_COMPONENT(Probe, Component)
public:
    std::string label = "p";
    int fixedSteps = 0, frames = 0;
    static void describe(TypeBuilder<Self>& t) {
        SERIALIZED(label);
        // Declaring the operation is what lets schedule find it by the name "Ping"; a name without
        // a declaration is refused.
        OPERATION(Ping);
    }
    void Ping() { g_events.push_back(label + ":Ping"); }
    void fixedUpdate() override {
        ++fixedSteps;
        g_events.push_back(label + ":fixed");
    }
    void update() override {
        ++frames;
        g_events.push_back(label + ":update");
    }

protected:
    void onCreate() override { g_events.push_back(label + ":create"); }
    void onEnable() override { g_events.push_back(label + ":enable"); }
    void start() override { g_events.push_back(label + ":start"); }
    void onDisable() override { g_events.push_back(label + ":disable"); }
    void onDestroy() override { g_events.push_back(label + ":destroy"); }
};

class RoutineUser : public Component {
    ENGINE_COMPONENT(RoutineUser, Component)
public:
    std::vector<std::string> steps;
    double resumedAt = -1;
    // The two marks around the wait show which part ran when; resumedAt stays at -1 until the wait
    // is over.
    Routine waitThenMark(float seconds) {
        steps.push_back("begin");
        co_await WaitSeconds{seconds};
        resumedAt = host().time().time();
        steps.push_back("after wait");
    }
    // The time goes out through a pointer, so the variable behind it must outlive the routine.
    Routine markAfter(float seconds, double* at) {
        co_await WaitSeconds{seconds};
        *at = host().time().time();
    }
    Routine countFixedSteps(int* counter) {
        NextFixedStep token;
        for (;;) {
            // Counts before it waits, so starting the routine adds one at once and each later
            // fixed step adds another. It never ends by itself and has to be stopped.
            ++*counter;
            co_await token;
        }
    }

protected:
    void start() override {
        // The call returns at the routine's first wait, so "begin" is recorded before "start
        // done".
        startRoutine(waitThenMark(1.f));
        steps.push_back("start done");
    }
};

// Switches its target on whenever it is enabled itself (once it has a target).
class Switcher : public Component {
    ENGINE_COMPONENT(Switcher, Component)
public:
    static void describe(TypeBuilder<Self>&) {}
    SceneObject* target = nullptr;

protected:
    void onEnable() override {
        // The target is still null when addComponent enables the component, because a test can set
        // it only afterwards.
        if (target) target->setActive(true);
    }
};

struct LifecycleTest : ::testing::Test {
    void SetUp() override {
        g_events.clear();
        registerComponent<Switcher>();
        registerComponent<Probe>();
        registerComponent<RoutineUser>();
    }
    testing_support::TestHost t;
};

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesTheFirstStep) {
    SceneObject* o = t.host.createObject("A");
    o->addComponent<Probe>();
    // Create and enable run inside addComponent; start waits for the next frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"p:create", "p:enable"}));
    t.host.runFixedSteps(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:fixed", "p:update"}));
    g_events.clear();
    o->setActive(false);
    o->setActive(true);
    t.host.destroyImmediate(o);
    // Switching off and on repeats neither create nor start, and an active object is disabled
    // before it is destroyed.
    EXPECT_EQ(g_events, (std::vector<std::string>{"p:disable", "p:enable", "p:disable", "p:destroy"}));
}

// Each change of activation touches only the objects it switches, also when an onEnable makes a
// change of its own inside it.
TEST_F(LifecycleTest, EachActivationChangeSwitchesOnlyItsOwnObjects) {
    SceneObject* a = t.host.createObject("A");
    SceneObject* a2 = t.host.createObject("A2", &a->node());
    SceneObject* b = t.host.createObject("B");
    SceneObject* c = t.host.createObject("C");
    SceneObject* c2 = t.host.createObject("C2", &c->node());
    for (auto [o, label] : {std::pair{a, "a"}, {a2, "a2"}, {b, "b"}, {c, "c"}, {c2, "c2"}})
        o->addComponent<Probe>()->label = label;
    // Added after the Probe on A, so A's Probe is enabled first and a:enable comes ahead of
    // c:enable below.
    a->addComponent<Switcher>()->target = c;
    g_events.clear();

    b->setActive(false);
    b->setActive(true);
    // C stays off, which leaves the switcher something to turn on in the second half.
    c->setActive(false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"b:disable", "b:enable", "c:disable", "c2:disable"}));
    g_events.clear();
    a->setActive(false);
    a->setActive(true);  // its switcher turns C (and C2) on from inside this change
    b->setActive(false);
    // C and C2 come between A and A2 because the inner change completes while the outer one is
    // still going through A's objects. The lone b:disable afterwards shows that the inner change
    // left nothing behind for the next one.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a:disable", "a2:disable", "a:enable", "c:enable", "c2:enable",
                                                  "a2:enable", "b:disable"}));
}

TEST_F(LifecycleTest, InactiveObjectsWaitForActivationBeforeTheirCreateHook) {
    SceneObject* o = t.host.createObject("A");
    o->setActive(false);
    auto* p = o->addComponent<Probe>();
    // Two steps pass without a single hook, not even create, for a component added to an inactive
    // object.
    t.host.runFixedSteps(2);
    EXPECT_TRUE(g_events.empty());
    o->setActive(true);
    t.host.runFixedSteps(1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:fixed", "p:update"}));
    EXPECT_EQ(p->fixedSteps, 1);
}

TEST_F(LifecycleTest, DestroyAtEndOfFrameVersusAtOnce) {
    SceneObject* a = t.host.createObject("A");
    SceneObject* b = t.host.createObject("B");
    // References are used because the raw pointers a and b must not be touched once their objects
    // are gone.
    Ref<SceneObject> ra(a), rb(b);
    t.host.destroy(a);
    EXPECT_TRUE(ra) << "destroy waits for the end of the frame";
    t.host.destroyImmediate(b);
    EXPECT_FALSE(rb);
    t.host.runFixedSteps(1);
    EXPECT_FALSE(ra);
}

TEST_F(LifecycleTest, DelayedDestroyHappensAfterItsDelay) {
    Ref<SceneObject> r(t.host.createObject("A"));
    // 0.1 s is five steps of 0.02 s: after four (0.08 s) the object is still there, after six
    // (0.12 s) it is gone.
    t.host.destroy(r.get(), 0.1f);
    t.host.runFixedSteps(4);
    EXPECT_TRUE(r);
    t.host.runFixedSteps(2);
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, ReferencesToDestroyedComponentsAndChildrenReadAsMissing) {
    SceneObject* parent = t.host.createObject("Parent");
    SceneObject* child = t.host.createObject("Child", &parent->node());
    Ref<Probe> probe(child->addComponent<Probe>());
    Ref<Node> node(&child->node());
    EXPECT_TRUE(probe);
    // Destroying the parent takes the child, its component and its node along, and their
    // references read as missing at once.
    t.host.destroyImmediate(parent);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(node);
    EXPECT_EQ(probe.get(), nullptr);
    t.host.runFixedSteps(1);  // memory goes at the end of the frame; the refs stay null
    EXPECT_FALSE(probe);
}

TEST_F(LifecycleTest, ARoutinesFirstStepRunsInsideStart) {
    auto* r = t.host.createObject("R")->addComponent<RoutineUser>();
    // A frame of no length is enough to run start and adds no game time, so the wait of one second
    // stays open.
    t.host.runFrame(0.f);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"begin", "start done"}));
}

TEST_F(LifecycleTest, WaitingSecondsFollowsTimeScale) {
    auto* r = t.host.createObject("R")->addComponent<RoutineUser>();
    t.host.time().setTimeScale(0.5f);
    for (int i = 0; i < 99; ++i) t.host.runFrame(0.02f);  // 1.98 real s = 0.99 game s
    // "begin" and "start done" only; the wait is not over yet.
    EXPECT_EQ(r->steps.size(), 2u);
    // These two frames bring game time to 1.00 s and 1.01 s; the wait may end in either, but not
    // before a full second.
    t.host.runFrame(0.02f);
    t.host.runFrame(0.02f);
    EXPECT_EQ(r->steps.back(), "after wait");
    EXPECT_GE(r->resumedAt, 1.0);
}

TEST_F(LifecycleTest, RoutinesStopWhenTheObjectIsDeactivatedOrDestroyed) {
    SceneObject* o = t.host.createObject("R");
    auto* r = o->addComponent<RoutineUser>();
    int counter = 0;
    t.host.runFrame(0.f);
    r->startRoutine(r->countFixedSteps(&counter));
    // The first count happens inside startRoutine, before any step has run.
    EXPECT_EQ(counter, 1);
    t.host.runFixedSteps(2);
    EXPECT_EQ(counter, 3);
    // Deactivating ends the routine for good. Switching the object on again does not resume it, so
    // a new one is started below.
    o->setActive(false);
    t.host.runFixedSteps(2);
    EXPECT_EQ(counter, 3);
    o->setActive(true);
    auto h = r->startRoutine(r->countFixedSteps(&counter));
    EXPECT_TRUE(t.host.routines().running(h));
    t.host.destroyImmediate(o);
    EXPECT_FALSE(t.host.routines().running(h));
    t.host.runFixedSteps(2);
    // The three from the first routine and the immediate one from the second. Neither of them
    // counted after it was stopped.
    EXPECT_EQ(counter, 4);
}

TEST_F(LifecycleTest, RoutinesStartedAfterOthersEndedEachKeepTheirOwnState) {
    // Ended routines hand their frames back for reuse: two started together after two ended
    // must still count apart.
    auto* r = t.host.createObject("R")->addComponent<RoutineUser>();
    t.host.runFrame(0.f);
    int first = 0, second = 0;
    for (int round = 0; round < 2; ++round) {
        // A round adds three to each counter: one at the start and one for each of the two steps.
        // Two rounds make 6 and 6.
        auto a = r->startRoutine(r->countFixedSteps(&first));
        auto b = r->startRoutine(r->countFixedSteps(&second));
        t.host.runFixedSteps(2);
        r->stopRoutine(a);
        r->stopRoutine(b);
    }
    // Only the first counter gets a third routine, which adds one at the start and one for the
    // step: 8 against 6. State shared between reused frames would spoil this split.
    auto a = r->startRoutine(r->countFixedSteps(&first));
    t.host.runFixedSteps(1);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(second, 6);
    EXPECT_TRUE(t.host.routines().running(a));
}

TEST_F(LifecycleTest, AScheduledCallRunsOnceIsCancelledByNameAndDiesWithItsComponent) {
    SceneObject* o = t.host.createObject("A");
    auto* p = o->addComponent<Probe>();
    t.host.runFrame(0.f);
    g_events.clear();
    ASSERT_TRUE(p->schedule("Ping", 0.1f));
    EXPECT_TRUE(p->isScheduled("Ping"));
    // Ten steps are 0.2 s, twice the delay, so a call that repeated would have had time to run
    // again.
    t.host.runFixedSteps(10);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "p:Ping"), 1);
    EXPECT_FALSE(p->isScheduled("Ping"));

    g_events.clear();
    p->schedule("Ping", 0.1f);
    p->cancelScheduled("Ping");
    EXPECT_FALSE(p->isScheduled("Ping"));
    t.host.runFixedSteps(10);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "p:Ping"), 0);

    p->schedule("Ping", 0.1f);
    t.host.destroyImmediate(o);
    // Cleared after the destruction, whose own disable and destroy events would otherwise fill the
    // list.
    g_events.clear();
    t.host.runFixedSteps(10);
    EXPECT_TRUE(g_events.empty());
    // The entry itself is gone, not merely skipped when it falls due.
    EXPECT_EQ(t.host.scheduledCalls().size(), 0u);
}

TEST_F(LifecycleTest, TimedWorkLandsInTheFrameItIsDueWithFramesOfTwoHundredths) {
    // 125 frames of 0.02 s are 2.5 s exactly; float sums fall short and ran these a frame late.
    struct Case {
        float delay;
        int frame;
    } cases[] = {{2.5f, 125}, {0.1f, 5}, {0.9f, 45}, {4.5f, 225}};
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay));
        // A host of its own for each case, so every delay is measured on a clock that starts at
        // zero.
        testing_support::TestHost h;
        SceneObject* o = h.host.createObject("A");
        auto* p = o->addComponent<Probe>();
        SceneObject* doomed = h.host.createObject("Doomed");
        auto* r = h.host.createObject("R")->addComponent<RoutineUser>();
        // Gets the start hooks out of the way without moving the clock, so all three delays begin
        // at time zero.
        h.host.runFrame(0.f);
        g_events.clear();
        ASSERT_TRUE(p->schedule("Ping", c.delay));
        h.host.destroy(doomed, c.delay);
        double resumedAt = -1;
        r->startRoutine(r->markAfter(c.delay, &resumedAt));
        Ref<SceneObject> watch(doomed);
        // Stops one frame short of the due one: for 2.5 s that is 124 frames, or 2.48 s, and
        // nothing may have happened yet.
        for (int f = 1; f < c.frame; ++f) h.host.runFrame(0.02f);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "p:Ping"), 0);
        EXPECT_TRUE(watch);
        EXPECT_LT(resumedAt, 0.0);
        h.host.runFrame(0.02f);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "p:Ping"), 1);
        EXPECT_FALSE(watch);
        // The comparison allows only the last few bits of a double to differ. 0.02f is slightly
        // less than 0.02, and 125 times its exact value is about 2.49999994, which would fail; the
        // clock has to read 2.5.
        EXPECT_DOUBLE_EQ(resumedAt, double(c.frame) * 0.02);
    }
}

TEST_F(LifecycleTest, SchedulingAnUndeclaredNameIsAnError) {
    auto* p = t.host.createObject("A")->addComponent<Probe>();
    LogCapture log;
    // The refusal comes when the call is scheduled, not a second later when it would be due.
    EXPECT_FALSE(p->schedule("Pong", 1.f));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Pong"), std::string::npos);
}

TEST_F(LifecycleTest, TheFrameCapLimitsTheFixedStepsOfOneFrame) {
    auto* p = t.host.createObject("A")->addComponent<Probe>();
    // The frame of 0.5 s is cut to 0.04 s, which holds two steps of 0.02 s.
    t.host.time().setMaximumDeltaTime(0.04f);
    t.host.runFrame(0.5f);
    EXPECT_EQ(p->fixedSteps, 2);
    // Now the cap is shorter than one step. The first frame leaves 0.016 s waiting, the second
    // makes it 0.032 s, and that pays for one step.
    t.host.time().setMaximumDeltaTime(0.016f);
    t.host.runFrame(0.5f);
    t.host.runFrame(0.5f);  // 0.032 s in two frames: one more step
    EXPECT_EQ(p->fixedSteps, 3);
    // Game time advances by the capped lengths, not by the 0.5 s that were passed in.
    EXPECT_NEAR(t.host.time().time(), 0.04 + 0.032, 1e-6);
}

TEST_F(LifecycleTest, KeptObjectsSurviveASceneLoad) {
    t.writeContent("Scenes/Next.json", R"({"objects": [{"name": "Fresh"}]})");
    SceneObject* kept = t.host.createObject("Kept");
    SceneObject* child = t.host.createObject("KeptChild", &kept->node());
    // Held by reference because the load destroys it, while the kept objects can be compared by
    // plain pointer.
    Ref<SceneObject> lost(t.host.createObject("Lost"));
    t.host.keepAcrossScenes(child);  // keeps its root
    auto load = t.host.loadSceneAsync("Next");
    // The call only asks for the load; the next frame carries it out.
    EXPECT_FALSE(load->done);
    t.host.runFrame(0.02f);
    EXPECT_TRUE(load->done);
    EXPECT_FALSE(lost);
    EXPECT_EQ(t.host.find("Kept"), kept);
    EXPECT_NE(t.host.find("Fresh"), nullptr);
    EXPECT_EQ(t.host.activeScene().name(), "Next");
}

TEST_F(LifecycleTest, LookupsFindDerivedTypesActiveObjectsAndTags) {
    SceneObject* a = t.host.createObject("A");
    a->setTag("Gate");
    SceneObject* b = t.host.createObject("B", &a->node());
    auto* p = b->addComponent<Probe>();
    // Asking for the base type finds the Probe on the child.
    EXPECT_EQ(a->getComponentInChildren<Component>(), p);
    EXPECT_EQ(t.host.findFirst<Probe>(), p);
    EXPECT_EQ(t.host.findWithTag("Gate"), a);
    // An inactive object drops out of the host's lookups. The search from A still finds its
    // component, since passing true includes inactive objects.
    b->setActive(false);
    EXPECT_EQ(t.host.findFirst<Probe>(), nullptr);
    EXPECT_EQ(t.host.find("B"), nullptr);
    EXPECT_EQ(a->getComponentInChildren<Probe>(true), p);
}

TEST_F(LifecycleTest, ReparentingKeepsWorldOrLocalPlacement) {
    SceneObject* p = t.host.createObject("P");
    p->node().setPosition({10, 0, 0});
    SceneObject* c = t.host.createObject("C");
    c->node().setPosition({1, 2, 3});
    // With true the world position is kept: (1, 2, 3) under a parent at (10, 0, 0) gives the local
    // position (-9, 2, 3).
    c->node().setParent(&p->node(), true);
    EXPECT_EQ(c->node().position(), Vec3(1, 2, 3));
    EXPECT_EQ(c->node().localPosition(), Vec3(-9, 2, 3));
    // With false the local position is kept, and without a parent it becomes the world position.
    c->node().setParent(nullptr, false);
    EXPECT_EQ(c->node().position(), Vec3(-9, 2, 3));
    EXPECT_EQ(p->node().childCount(), 0);
}

TEST_F(LifecycleTest, AMoveChangesTheVersionAndWorldPlacementOfEveryDescendantOnly) {
    SceneObject* root = t.host.createObject("Root");
    SceneObject* arm = t.host.createObject("Arm", &root->node());
    SceneObject* hand = t.host.createObject("Hand", &arm->node());
    SceneObject* other = t.host.createObject("Other", &root->node());
    hand->node().setLocalPosition({0, 1, 0});
    // Read once before anything moves, so the later moves have to replace a placement that was
    // already computed.
    EXPECT_EQ(hand->node().position(), Vec3(0, 1, 0));
    const uint32_t handSeen = hand->node().version(), otherSeen = other->node().version();

    other->node().setLocalPosition({5, 0, 0});
    EXPECT_EQ(hand->node().version(), handSeen) << "a sibling's move leaves the hand alone";
    root->node().setLocalPosition({10, 0, 0});
    EXPECT_NE(hand->node().version(), handSeen) << "a move two levels up reaches the hand";
    EXPECT_EQ(hand->node().position(), Vec3(10, 1, 0)) << "its world placement is computed again";
    const uint32_t afterRoot = hand->node().version();
    EXPECT_NE(other->node().version(), otherSeen);
    EXPECT_EQ(hand->node().version(), afterRoot) << "reading a placement changes no version";

    // The local (0, 1, 0) is kept under Other, which is at 5 inside a root at 10, so the hand
    // lands at x = 15.
    hand->node().setParent(&other->node(), false);
    EXPECT_NE(hand->node().version(), afterRoot);
    EXPECT_EQ(hand->node().position(), Vec3(15, 1, 0));
    arm->node().setLocalPosition({0, 0, 7});
    EXPECT_EQ(hand->node().position(), Vec3(15, 1, 0)) << "the old parent no longer moves it";
}

}  // namespace
