/*
 * Registers the sound component with the engine under its own type.
 */
#include "engine/core/type_info.h"
#include "game/foundation/game_components.h"
#include "game/sound/SoundManager.h"

void registerSoundComponents() { engine::registerComponent<SoundManager>(); }
