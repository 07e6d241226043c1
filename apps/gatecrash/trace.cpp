/*
 * Samples the running game into JSON text: once per new whole second of game time, or in a frame
 * where a trigger asks, the providers fill one object, which goes to the stream, the kept list or
 * both.
 */
#include "apps/gatecrash/trace.h"

#include <algorithm>
#include <cmath>

#include "engine/host/host.h"

void TraceWriter::onFrame(engine::Host& host) {
    double t = host.time().time();
    bool triggered = false;
    // The call stands left of the || so that a later trigger still runs and can update its own
    // state.
    for (auto& trigger : triggers_) triggered = trigger(host) || triggered;
    if (t + 1e-9 < double(nextSecond_) && !triggered) return;
    nextSecond_ = std::max(nextSecond_, long(std::floor(t + 1e-9)) + 1);
    if (!out_ && !keep_) return;  // nobody reads the line: do not build it
    nlohmann::ordered_json probe;  // keep field order readable: t, scene, then the game's
    nlohmann::json line;
    line["t"] = std::round(t * 1000.0) / 1000.0;
    line["scene"] = host.activeScene().name();
    for (auto& p : providers_) p(host, line);
    probe["t"] = line["t"];
    probe["scene"] = line["scene"];
    for (auto& [k, v] : line.items())
        if (k != "t" && k != "scene") probe[k] = v;
    std::string text = probe.dump();
    if (out_) {
        std::fprintf(out_, "%s\n", text.c_str());
        std::fflush(out_);
    }
    if (keep_) lines_.push_back(std::move(text));
}
