/*
 * Keeps the global pointer and system-key state that input events write and the game reads until
 * beginInputFrame() clears the per-frame flags.
 */
#include "engine/media/input.h"

namespace engine {

PointerState& pointer() {
    static PointerState state;
    return state;
}

SystemKeys& systemKeys() {
    static SystemKeys keys;
    return keys;
}

void beginInputFrame() {
    pointer().pressedThisFrame = false;
    pointer().releasedThisFrame = false;
    systemKeys() = SystemKeys{};
}

void pointerDown(float x, float y) {
    PointerState& p = pointer();
    // A repeated down while held is no new press, but a press already seen this frame is kept.
    p.pressedThisFrame = !p.held || p.pressedThisFrame;
    p.held = true;
    p.x = x;
    p.y = y;
}

void pointerMove(float x, float y) {
    pointer().x = x;
    pointer().y = y;
}

void pointerUp(float x, float y) {
    PointerState& p = pointer();
    // An up without a matching down reports no release.
    p.releasedThisFrame = p.held || p.releasedThisFrame;
    p.held = false;
    p.x = x;
    p.y = y;
}

void pointerTap(float x, float y) {
    pointerDown(x, y);
    pointerUp(x, y);
}

}  // namespace engine
