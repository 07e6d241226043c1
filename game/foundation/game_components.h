#pragma once
// Registers every game component class with the engine, folder by folder. Call once at start-up
// (the app, tools and tests), after the engine's own registrations.
void registerGameComponents();

// One per folder, each defined in its folder's registration file.
void registerFoundationComponents();
void registerLevelsComponents();
void registerVehicleComponents();
void registerGatesComponents();
void registerZombiesComponents();
void registerWeaponsComponents();
void registerUiComponents();
void registerSoundComponents();
void registerServicesComponents();
