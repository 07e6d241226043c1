#pragma once
// The run's trace: one JSON object per line for each second of game time.
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace engine {
class Host;
}

class TraceWriter {
public:
    using Provider = std::function<void(engine::Host&, nlohmann::json&)>;
    // Asked every frame; true writes a line in this frame even between whole seconds (game time
    // stands still while an ad shows, yet what it does belongs in the trace).
    using LineTrigger = std::function<bool(engine::Host&)>;
    explicit TraceWriter(FILE* out) : out_(out) {}
    // Adds fields to every line (the game's state), after "t" and "scene".
    void addProvider(Provider p) { providers_.push_back(std::move(p)); }
    void addLineTrigger(LineTrigger t) { triggers_.push_back(std::move(t)); }
    // Writes a line when game time has reached the next whole second (and on the first call).
    void onFrame(engine::Host& host);
    // The lines written so far (tests compare runs).
    const std::vector<std::string>& lines() const { return lines_; }
    void keepLines(bool keep) { keep_ = keep; }

private:
    FILE* out_;
    std::vector<Provider> providers_;
    std::vector<LineTrigger> triggers_;
    long nextSecond_ = 0;
    bool keep_ = false;
    std::vector<std::string> lines_;
};

// The game's fields of a trace line: level, showLevel, allowContact, car, equipment, hud, ads.
void addGameTraceFields(engine::Host& host, nlohmann::json& line);
// A trigger for the frames where the ad on screen or the rewards granted change.
TraceWriter::LineTrigger adsTraceTrigger();
