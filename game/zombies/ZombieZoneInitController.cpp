/*
 * Turns the car's entry into this trigger into a DoGenerate call on _MainZone.
 */
#include "game/zombies/ZombieZoneInitController.h"

#include "engine/host/host.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieGroupController.h"

void ZombieZoneInitController::onTriggerEnter(const engine::TriggerEvent& e) {
    if (!e.otherObject || !e.otherObject->compareTag("Car")) return;
    // When e.other is null, the tag alone decides.
    if (e.other && !e.otherObject->getComponent<CarBehavior>()) return;
    if (ZombieGroupController* zone = _MainZone.get()) zone->DoGenerate();
}
