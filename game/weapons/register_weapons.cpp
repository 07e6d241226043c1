#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/weapons/DroneController.h"

void registerWeaponsComponents() { engine::registerComponent<DroneController>(); }
