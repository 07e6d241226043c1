/*
 * Runs the nine folder registrations one after another; a new folder needs a call here as well.
 */
#include "game/foundation/game_components.h"

void registerGameComponents() {
    registerFoundationComponents();
    registerLevelsComponents();
    registerVehicleComponents();
    registerGatesComponents();
    registerZombiesComponents();
    registerWeaponsComponents();
    registerUiComponents();
    registerSoundComponents();
    registerServicesComponents();
}
