#include "game/weapons/DroneController.h"

#include "game/foundation/constant.h"

void DroneController::describe(engine::TypeBuilder<Self>& t) { OPERATION(Deactivate); }

void DroneController::Activated(Callback deactivateCallBack, float ActivateTime) {
    _DeactivateCallBack = std::move(deactivateCallBack);
    const float time = ActivateTime > 0.f ? ActivateTime : Constant::_DefaultEquipmentFunctionalTime;
    cancelScheduled("Deactivate");
    schedule("Deactivate", time);
}

void DroneController::Deactivate() {
    Callback done = _DeactivateCallBack;
    done();
}
