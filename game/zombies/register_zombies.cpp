#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"

void registerZombiesComponents() {}
