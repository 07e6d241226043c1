/*
 * Spreads a zone's zombie creation over time and picks random aim points within its area.
 * DoGenerate starts the GenerateZombie routine, which clones zombies through the base class's
 * CreateZombie and pauses between batches.
 */
#include "game/zombies/ZombieZoneController.h"

#include "engine/core/random.h"
#include "engine/host/host.h"

namespace {
// Zombies per batch of a zone (the first batch takes one fewer).
constexpr int kZoneBatch = 9;
}  // namespace

void ZombieZoneController::describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_DelayInit); }

engine::Routine ZombieZoneController::GenerateZombie(float) {
    int counter = 0;
    for (size_t i = 0; i < _ZombiePosition.size(); ++i) {
        // With 20 saved positions the waits fall before indices 8 and 17, giving batches of 8, 9
        // and 3.
        if (++counter == kZoneBatch) {
            counter = 0;
            if (_DelayInit < host().time().fixedDeltaTime()) co_await engine::NextFixedStep{};
            else co_await engine::WaitSeconds{_DelayInit};
        }
        // A broken template is logged once and ends the routine.
        if (!CreateZombie(node().position() + _ZombiePosition[i])) co_return;
    }
}

void ZombieZoneController::DoGenerate(float damage) { startRoutine(GenerateZombie(damage)); }

void ZombieZoneController::PlaySound() {}

engine::Vec3 ZombieZoneController::GetRandomPoint(int index) const {
    const engine::Node* group = _Group.get();
    const engine::Vec3 g = group ? group->position() : node().position();
    const float w = group ? group->localScale().x : 0.f, d = group ? group->localScale().z : 0.f;
    const int m = index % 6;
    // Index 4 gives column 1, row 1: in an area 12 wide and 8 deep, x lies -2 to 2 and z 0 to 4
    // from the centre.
    const int column = m % 3, row = m / 3;
    const float x = engine::random::range(float(column) * w / 3, float(column + 1) * w / 3);
    const float z = engine::random::range(float(row) * d / 2, float(row + 1) * d / 2);
    return engine::Vec3(g.x - w / 2 + x, g.y, g.z - d / 2 + z);
}
