#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/zombies/ZombieController.h"

void registerZombiesComponents() { engine::registerComponent<ZombieController>(); }
