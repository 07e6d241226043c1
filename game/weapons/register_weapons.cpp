/*
 * Registers the weapon component types with the engine, one call for each type, the base
 * projectile ahead of the missile that derives from it.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/weapons/DroneController.h"
#include "game/weapons/GrenateBulletController.h"
#include "game/weapons/GrenateGuidance.h"
#include "game/weapons/GrenateLauncherController.h"
#include "game/weapons/MissileController.h"

void registerWeaponsComponents() {
    engine::registerComponent<DroneController>();
    engine::registerComponent<GrenateBulletController>();
    engine::registerComponent<MissileController>();
    engine::registerComponent<GrenateLauncherController>();
    engine::registerComponent<GrenateGuidance>();
}
