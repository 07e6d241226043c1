/*
 * Registers the zombie controllers, their start trigger, the formation helper and CrowdDanger with
 * the engine through one function.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/zombies/CrowdDanger.h"
#include "game/zombies/HelperEditZombieZone.h"
#include "game/zombies/ZombieAnimationController.h"
#include "game/zombies/ZombieAnimationController2.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"
#include "game/zombies/ZombieZoneInitController.h"

// Each type is named as a template argument, so a component added here also needs its header
// included above.
void registerZombiesComponents() {
    engine::registerComponent<ZombieAnimationController>();
    engine::registerComponent<ZombieAnimationController2>();
    engine::registerComponent<ZombieController>();
    engine::registerComponent<ZombieGroupController>();
    // This class derives from ZombieGroupController, which is registered just before it.
    engine::registerComponent<ZombieZoneController>();
    engine::registerComponent<ZombieZoneInitController>();
    engine::registerComponent<HelperEditZombieZone>();
    engine::registerComponent<CrowdDanger>();
}
