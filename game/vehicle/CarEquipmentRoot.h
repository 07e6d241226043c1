#pragma once
// One equipment slot of a car (head armour, a saw, the launcher...): activating it shows the
// model, starts the sound and arms a timer that switches it off again and tells the car.
#include "engine/core/fields.h"
#include "game/foundation/callback.h"

namespace engine {
class AudioSource;
}

class CarEquipmentRoot : public engine::Component {
    ENGINE_COMPONENT(CarEquipmentRoot, engine::Component)
public:
    // The model shown while applied. A slot without one ignores activation and deactivation
    // (apart from storing the callback), so its callback never runs.
    engine::Ref<engine::SceneObject> _EquipmentModel;
    // The equipment is applied now.
    bool _OnApply = false;
    // Optional sound, played on activation and whenever the slot's object is switched on.
    engine::Ref<engine::AudioSource> _EquipmentSound;
    // Seconds from activation to the automatic "Deactivated".
    float _ActivateTime = 10.f;
    // Called on every deactivation (timer or direct); kept after use. Not serialised.
    Callback _DeactivateCallBack;

    static void describe(engine::TypeBuilder<Self>& t);

    // Whether the equipment is applied (a side saw softens zombie hits only then).
    bool OnApply() const { return _OnApply; }

    // Stores the callback, then (with a model) plays the sound, shows the model and runs for
    // 10 s whatever activateTime says; activating again restarts the 10 s.
    void Activated(Callback DeactivateCallBack, float activateTime);
    // Removes the equipment now: calls the stored callback, stops the sound, hides the model.
    // It does not cancel a pending timer, which calls the callback again when it fires.
    void Deactivated();
    // Cancels any pending "Deactivated" of this slot and schedules it after _ActivateTime.
    void TimerDeactivate();
    // Seconds until the timer switches the applied equipment off; 0 when it is not applied.
    float RemainingTime() const;
    // Re-arms the timer of applied equipment to end `seconds` from now (a replacement car
    // taking over equipment that was running on the old one).
    void RunFor(float seconds);

protected:
    void onEnable() override;
};
