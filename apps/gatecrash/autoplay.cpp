#include "apps/gatecrash/autoplay.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/media/input.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"

void driveAutoplay(engine::Host&, engine::PointerState& pointer) {
    bool wasHeld = pointer.held;
    pointer.pressedThisFrame = false;
    pointer.releasedThisFrame = false;
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    if (!gm || !gm->AllowContact() || !car) {
        // Hands off while a level loads, like a player waiting for the overlay to go.
        pointer.held = false;
        pointer.releasedThisFrame = wasHeld;
        return;
    }
    // Steer toward the road's centre: the farther off, the harder, as a finger would.
    int width = pointer.screenWidth > 0 ? pointer.screenWidth : 720;
    float half = float(width / 2);
    float x = car->node().position().x;
    float rate = std::clamp(-x / 4.f, -1.f, 1.f);
    pointer.held = true;
    pointer.pressedThisFrame = !wasHeld;
    pointer.x = half + rate * half;
}
