#pragma once
// A zombie zone, tagged "ZombieZone": a group whose zombies come out of the ground at saved
// positions, in batches of 8 and then 9 separated by _DelayInit (at least one fixed step). It
// plays no sound of its own; the weapons aim at it through GetRandomPoint.
#include "game/zombies/ZombieGroupController.h"

class ZombieZoneController : public ZombieGroupController {
    ENGINE_COMPONENT(ZombieZoneController, ZombieGroupController)
public:
    // Seconds between batches; below the fixed step time it means one fixed step.
    float _DelayInit = 0.f;

    static void describe(engine::TypeBuilder<Self>& t);

    using ZombieGroupController::GenerateZombie;
    // Routine over the saved positions; the damage argument is not used.
    engine::Routine GenerateZombie(float damage) override;
    // Starts GenerateZombie with that damage.
    void DoGenerate(float damage);
    using ZombieGroupController::DoGenerate;
    void PlaySound() override;
    // An aim point in cell (index mod 6) of a 3 x 2 cut of the _Group area, at its height;
    // negative indices give cells outside the area.
    engine::Vec3 GetRandomPoint(int index) const;
};
