/*
 * Registers the platform service components first, then the game's ads and social managers, with
 * the engine.
 */
#include "engine/core/type_info.h"
#include "engine/services/sandbox_ads.h"
#include "game/foundation/game_components.h"
#include "game/services/AdsManager.h"
#include "game/services/ZelvoManager.h"

void registerServicesComponents() {
    engine::registerPlatformServiceComponents();
    engine::registerComponent<AdsManager>();
    engine::registerComponent<ZelvoManager>();
}
