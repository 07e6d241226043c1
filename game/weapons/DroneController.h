#pragma once
// The combat drone called by the drone gate. Flight and missiles are completed with the weapons
// work; for now it only times its activation.
#include "engine/core/fields.h"
#include "game/foundation/callback.h"

class DroneController : public engine::Component {
    ENGINE_COMPONENT(DroneController, engine::Component)
public:
    // Called when the working time ends. Not serialised.
    Callback _DeactivateCallBack;

    static void describe(engine::TypeBuilder<Self>& t);

    // Works for ActivateTime seconds (Constant::_DefaultEquipmentFunctionalTime when not
    // positive), then calls deactivateCallBack; a new call replaces the callback and restarts.
    void Activated(Callback deactivateCallBack, float ActivateTime);
    // Scheduled by name when the working time ends.
    void Deactivate();
};
