/*
 * Registers the six vehicle component types with the engine in a single call; a component added to
 * this group needs a line of its own here.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/CarPaint.h"
#include "game/vehicle/EngineSound.h"
#include "game/vehicle/CarEquipmentRoot.h"
#include "game/vehicle/ControllerManager.h"

void registerVehicleComponents() {
    engine::registerComponent<CarEquipmentRoot>();
    engine::registerComponent<CarBehavior>();
    engine::registerComponent<EngineSound>();
    engine::registerComponent<CarPaint>();
    engine::registerComponent<ControllerManager>();
    engine::registerComponent<CameraManager>();
}
