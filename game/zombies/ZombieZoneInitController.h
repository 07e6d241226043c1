#pragma once
// A start trigger ahead of a zone or group: every time the car enters it, that zone or group
// generates its zombies.
#include "engine/core/fields.h"

class ZombieGroupController;

class ZombieZoneInitController : public engine::Component {
    ENGINE_COMPONENT(ZombieZoneInitController, engine::Component)
public:
    // The zone or group to start.
    engine::Ref<ZombieGroupController> _MainZone;

    static void describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_MainZone); }

    // Only the car's own volume counts.
    void onTriggerEnter(const engine::TriggerEvent& e) override;
};
