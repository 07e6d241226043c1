/*
 * Registers three component classes with the engine; a new one in this folder needs its own line.
 */
#include "engine/core/type_info.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/SplashScene.h"
#include "game/foundation/game_components.h"

void registerFoundationComponents() {
    engine::registerComponent<Overlord>();
    engine::registerComponent<SplashScene>();
    engine::registerComponent<LoadingControler>();
}
