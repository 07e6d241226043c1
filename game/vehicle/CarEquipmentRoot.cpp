/*
 * Runs a slot as an on/off cycle: Activated stores the callback, shows the model and hands over to
 * TimerDeactivate, whose schedule later runs Deactivated. _OnApply marks the applied phase and
 * gates RemainingTime and RunFor, so a carried-over time takes effect only on a slot that was
 * activated first.
 */
#include "game/vehicle/CarEquipmentRoot.h"

#include <algorithm>

#include "engine/media/audio.h"

void CarEquipmentRoot::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_EquipmentModel);
    SERIALIZED(_OnApply);
    SERIALIZED(_EquipmentSound);
    SERIALIZED(_ActivateTime);
    OPERATION(Deactivated);
    OPERATION(TimerDeactivate);
}

void CarEquipmentRoot::Activated(Callback DeactivateCallBack, float /*activateTime*/) {
    _DeactivateCallBack = std::move(DeactivateCallBack);
    if (!_EquipmentModel) return;
    if (_EquipmentSound) {
        _EquipmentSound->stop();
        _EquipmentSound->play();
    }
    _OnApply = true;
    _EquipmentModel->setActive(true);
    // Every slot runs for the same fixed time; the gate's value only matters to the drone.
    _ActivateTime = 10.f;
    TimerDeactivate();
}

void CarEquipmentRoot::Deactivated() {
    if (!_EquipmentModel) return;
    // Copy first: the callback may replace what this slot stores.
    Callback callback = _DeactivateCallBack;
    // Runs while _OnApply is still true and the model has not been hidden yet, so a callback that
    // asks OnApply sees the slot as applied.
    if (callback) callback();
    if (_EquipmentSound) _EquipmentSound->stop();
    _OnApply = false;
    if (_EquipmentModel) _EquipmentModel->setActive(false);
}

void CarEquipmentRoot::TimerDeactivate() {
    // Without the cancel, a slot activated at 0 s and again at 4 s would still be switched off at
    // 10 s instead of 14 s.
    cancelScheduled("Deactivated");
    schedule("Deactivated", _ActivateTime);
}

float CarEquipmentRoot::RemainingTime() const {
    if (!_OnApply) return 0.f;
    return float(std::max(0.0, scheduledIn("Deactivated")));
}

void CarEquipmentRoot::RunFor(float seconds) {
    if (!_OnApply) return;
    _ActivateTime = seconds;
    TimerDeactivate();
}

void CarEquipmentRoot::onEnable() {
    if (_EquipmentSound) _EquipmentSound->play();
}
