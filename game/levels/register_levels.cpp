#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RouteController.h"

void registerLevelsComponents() {
    engine::registerComponent<RouteController>();
    engine::registerComponent<GamePlayManager>();
}
