#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/services/AdsManager.h"

void registerServicesComponents() { engine::registerComponent<AdsManager>(); }
