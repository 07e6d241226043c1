#pragma once
// The autoplay bot: presses the primary pointer as a player would once touch is allowed, and
// steers the car toward the middle of the road.
namespace engine {
class Host;
struct PointerState;
}  // namespace engine

void driveAutoplay(engine::Host& host, engine::PointerState& pointer);
