/*
 * Makes the component types of the level code known to the engine in a single call, from the route
 * block and the director to the edit helpers.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/HelperEditAllZombieZone.h"
#include "game/levels/HelperEditDoubleGate.h"
#include "game/levels/HelperEditRoad.h"
#include "game/levels/HelperEditSingleGate.h"
#include "game/levels/RoadController.h"
#include "game/levels/RoadMapData.h"
#include "game/levels/RouteController.h"

// registerComponent takes the class as its template argument, so a new component needs its header
// included above as well as a line here.
void registerLevelsComponents() {
    engine::registerComponent<RouteController>();
    engine::registerComponent<GamePlayManager>();
    engine::registerComponent<RoadMapData>();
    engine::registerComponent<RoadController>();
    engine::registerComponent<HelperEditSingleGate>();
    engine::registerComponent<HelperEditAllZombieZone>();
    engine::registerComponent<HelperEditDoubleGate>();
    engine::registerComponent<HelperEditRoad>();
}
