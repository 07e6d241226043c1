#pragma once
// The autoplay bot: presses the primary pointer as a player would once touch is allowed, steers
// toward the nearest helpful gate ahead (else the middle of the road), and taps the next-level or
// try-again button when an end screen takes taps. On the lose screen it watches a rewarded ad
// when one is ready: it taps the watch-ad button, waits for the ad's close button and taps it.
namespace engine {
class Host;
struct PointerState;
}  // namespace engine

void driveAutoplay(engine::Host& host, engine::PointerState& pointer);
