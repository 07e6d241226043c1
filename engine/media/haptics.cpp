/*
 * Forwards vibration requests to one installed callback and counts them, with both the callback
 * and the counter held in function-local statics.
 */
#include "engine/media/haptics.h"

#include <algorithm>

namespace engine::haptics {
namespace {
Output& output() {
    static Output o;
    return o;
}
int& count() {
    static int n = 0;
    return n;
}
}  // namespace

void setOutput(Output o) { output() = std::move(o); }
bool hasOutput() { return bool(output()); }

void pulse(float strength, int milliseconds) {
    ++count();
    // A duration of zero or less still goes out as 1 ms.
    if (output()) output()(std::clamp(strength, 0.f, 1.f), std::clamp(milliseconds, 1, 1000));
}

int pulseCount() { return count(); }

}  // namespace engine::haptics
