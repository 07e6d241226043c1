#pragma once
// The primary pointer (mouse or first finger), as the game sees it this frame.
//
// Who writes it: the platform (or a test, or the autoplay bot) sets the state before each
// Host::runFrame. Screen coordinates are pixels with (0, 0) at the top-left, y growing down.
// Who clears it: the media system calls beginInputFrame() in endOfFrame, so pressedThisFrame
// and releasedThisFrame last exactly one frame. Code that drives a host without installMedia
// must call beginInputFrame() itself after each frame.
namespace engine {

struct PointerState {
    bool held = false;               // down right now
    bool pressedThisFrame = false;   // went down during this frame
    bool releasedThisFrame = false;  // went up during this frame (a tap ends here)
    float x = 0.f, y = 0.f;          // last known position in screen pixels
    int screenWidth = 720, screenHeight = 1280;
};

// The one global pointer.
PointerState& pointer();

// The platform's requests of this frame that are not pointer input; cleared with the pointer's
// per-frame flags.
struct SystemKeys {
    bool backPressed = false;  // Escape on a keyboard, the back button on a phone
    bool focusLost = false;    // the window lost focus or the app went to the background
    bool mutePressed = false;  // the mute key (M)
};
SystemKeys& systemKeys();

// Clears the per-frame flags (pressedThisFrame, releasedThisFrame); position and held stay.
void beginInputFrame();

// Helpers for tests and the bot: set the state as the platform would for this frame.
void pointerDown(float x, float y);
void pointerMove(float x, float y);
void pointerUp(float x, float y);
// Down and up within one frame at (x, y).
void pointerTap(float x, float y);

}  // namespace engine
