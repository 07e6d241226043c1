/*
 * Hands the engine the component types used around the road's gates, with one registerComponent
 * call per type; a class added to this set needs its header included here and a call in the
 * function below.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/gates/BlockBreak.h"
#include "game/gates/FinalGateController.h"
#include "game/gates/GateController.h"
#include "game/gates/GateGroup.h"
#include "game/gates/GateSign.h"
#include "game/gates/ItemController.h"
#include "game/gates/UIWorldObjInfo.h"

void registerGatesComponents() {
    engine::registerComponent<GateController>();
    engine::registerComponent<UIWorldObjInfo>();
    engine::registerComponent<ItemController>();
    engine::registerComponent<FinalGateController>();
    engine::registerComponent<BlockBreak>();
    engine::registerComponent<GateGroup>();
    engine::registerComponent<GateSign>();
}
