/*
 * Registers the HUD and menu component types with the engine, one call per type, so a new
 * component needs both its header and its own line here.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/EquipmentHud.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/Garage.h"
#include "game/ui/HitFeedback.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/PlayGuide.h"
#include "game/ui/UIFillBar.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/ui/UIWarning.h"

void registerUiComponents() {
    engine::registerComponent<UIFillBar>();
    engine::registerComponent<UIWarning>();
    engine::registerComponent<GamePlayUIManager>();
    engine::registerComponent<UIFullScreenEffect>();
    engine::registerComponent<PauseMenu>();
    // This type and the next two, LevelProgress and LevelUpBanner, share the header PlayGuide.h.
    engine::registerComponent<StartHint>();
    engine::registerComponent<LevelProgress>();
    engine::registerComponent<LevelUpBanner>();
    engine::registerComponent<HitFeedback>();
    engine::registerComponent<EquipmentHud>();
    engine::registerComponent<Garage>();
    engine::registerComponent<CoinCounter>();
}
