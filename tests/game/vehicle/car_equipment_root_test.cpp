/*
 * Tests one equipment slot on its own, without a car, and the record of equipment flags.
 * Activated() stores a callback, shows the model, starts the sound and schedules Deactivated(),
 * which undoes this and calls the callback. As a direct Deactivated() leaves that schedule in
 * place, the number of calls matters as much as the visible state, and the helper counts them.
 */
#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/media/audio.h"
#include "game/vehicle/CarEquipmentRoot.h"
#include "game/vehicle/EquipmentsInfo.h"
#include "support/game_host.h"

namespace {

// One slot with a model (and optionally a sound) and a counter behind its callback.
struct Slot {
    explicit Slot(bool withModel = true) {
        // The sound sits on the slot's own object, while the model is a child that starts switched
        // off, so a shown model must be the work of the slot.
        g.build(withModel ? R"([{"name": "Slot", "components": [
                {"type": "AudioSource", "clip": "Sounds/Saw"},
                {"type": "CarEquipmentRoot", "_EquipmentModel": "Slot/Model", "_EquipmentSound": "Slot"}],
              "children": [{"name": "Model", "active": false}]}])"
                          : R"([{"name": "Slot", "components": [{"type": "CarEquipmentRoot"}]}])");
        object = g.host.find("Slot");
        slot = object->getComponent<CarEquipmentRoot>();
        sound = object->getComponent<engine::AudioSource>();
    }
    Callback counting() {
        // The callback keeps a pointer to this helper, so it must stay in place as long as its
        // host can still run timers.
        return Callback::of([this] { ++calls; });
    }
    bool modelShown() const { return slot->_EquipmentModel && slot->_EquipmentModel->activeSelf(); }
    // Advances whole fixed steps of 0.02 s.
    void run(float seconds) { g.host.runFixedSteps(int(seconds / 0.02f + 0.5f)); }

    testing_support::GameHost g{true};
    engine::SceneObject* object = nullptr;
    CarEquipmentRoot* slot = nullptr;
    engine::AudioSource* sound = nullptr;
    int calls = 0;
};

}  // namespace

TEST(CarEquipmentRoot, AnActivationLastsTenSecondsWhateverTimeItIsGiven) {
    for (float given : {3.f, 10.f, 25.f}) {
        SCOPED_TRACE(given);
        Slot s;
        s.slot->Activated(s.counting(), given);
        EXPECT_TRUE(s.slot->OnApply());
        EXPECT_TRUE(s.modelShown());
        EXPECT_TRUE(s.sound->isPlaying());
        s.run(9.9f);
        EXPECT_TRUE(s.slot->OnApply());
        EXPECT_EQ(s.calls, 0);
        s.run(0.2f);
        EXPECT_FALSE(s.slot->OnApply());
        EXPECT_FALSE(s.modelShown());
        EXPECT_FALSE(s.sound->isPlaying());
        EXPECT_EQ(s.calls, 1);
        // Far beyond a second period of 10 s, to catch a timer that repeats.
        s.run(20);
        EXPECT_EQ(s.calls, 1) << "one timer, one call";
    }
}

TEST(CarEquipmentRoot, ActivatingAgainRestartsTheTenSeconds) {
    Slot s;
    s.slot->Activated(s.counting(), 10);
    s.run(4);
    s.slot->Activated(s.counting(), 10);
    // The old timer would have been due 6 s after this second activation.
    s.run(9.9f);  // 13.9 s in all
    EXPECT_TRUE(s.slot->OnApply());
    EXPECT_EQ(s.calls, 0);
    s.run(0.2f);
    EXPECT_FALSE(s.slot->OnApply());
    EXPECT_EQ(s.calls, 1);
}

TEST(CarEquipmentRoot, ADirectDeactivationLeavesThePendingTimerToCallAgain) {
    Slot s;
    s.slot->Activated(s.counting(), 10);
    s.run(1);
    s.slot->Deactivated();
    EXPECT_EQ(s.calls, 1);
    EXPECT_FALSE(s.slot->OnApply());
    EXPECT_FALSE(s.modelShown());
    EXPECT_TRUE(s.slot->isScheduled("Deactivated"));
    // 1 + 9.1 = 10.1 s after the activation, so the timer left behind has fired and made the
    // second call.
    s.run(9.1f);
    EXPECT_EQ(s.calls, 2);
}

TEST(CarEquipmentRoot, ASlotWithoutModelOnlyStoresTheCallback) {
    Slot s(false);
    s.slot->Activated(s.counting(), 10);
    EXPECT_FALSE(s.slot->OnApply());
    EXPECT_FALSE(s.slot->isScheduled("Deactivated"));
    EXPECT_TRUE(bool(s.slot->_DeactivateCallBack));
    // With no model the slot never starts, so even a direct call does not reach the stored
    // callback.
    s.slot->Deactivated();
    s.run(11);
    EXPECT_EQ(s.calls, 0);
}

TEST(CarEquipmentRoot, TheSoundStartsAgainWhenTheSlotIsSwitchedOn) {
    Slot s;
    // Silenced first, so that only switching the object off and on can have started the sound
    // again.
    s.sound->stop();
    s.object->setActive(false);
    s.object->setActive(true);
    EXPECT_TRUE(s.sound->isPlaying());
}

TEST(EquipmentsInfo, CopiesAreIndependentAndCloneCopiesEveryFlag) {
    EquipmentsInfo origin;
    EXPECT_FALSE(origin._HeadFrontSaw || origin._HeadAmour || origin._Saw || origin._Grenate || origin._CombatDrone);
    origin._HeadAmour = true;
    origin._CombatDrone = true;
    EquipmentsInfo copy(origin);
    EXPECT_EQ(copy, origin);
    // One change on each side after the copy, to show that neither object sees the other's.
    copy._Saw = true;
    origin._HeadAmour = false;
    EXPECT_TRUE(copy._HeadAmour);
    EXPECT_FALSE(origin._Saw);
    EquipmentsInfo target;
    // A flag the source does not have: Clone must also overwrite true with false, not only add
    // flags.
    target._Grenate = true;
    target.Clone(copy);
    EXPECT_EQ(target, copy);
    EXPECT_FALSE(target._Grenate);
}
