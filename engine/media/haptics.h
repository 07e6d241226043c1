#pragma once
// Short vibrations of the device. The game asks for a pulse; the platform that can vibrate
// (a game controller's rumble on desktops, the browser's vibration call on the web) installs
// the output. Without one, pulses are counted and go nowhere.
#include <functional>

namespace engine::haptics {

// strength 0..1, duration in milliseconds.
using Output = std::function<void(float strength, int milliseconds)>;

// Installs (or, with an empty function, removes) the platform's output.
void setOutput(Output output);
bool hasOutput();
// Sends one pulse to the output; strength is clamped to 0..1 and the duration to 1..1000 ms.
void pulse(float strength, int milliseconds);
// Pulses sent since the start (tests read it).
int pulseCount();

}  // namespace engine::haptics
