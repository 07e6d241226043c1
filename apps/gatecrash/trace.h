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
    explicit TraceWriter(FILE* out) : out_(out) {}
    // Adds fields to every line (the game's state), after "t" and "scene".
    void addProvider(Provider p) { providers_.push_back(std::move(p)); }
    // Writes a line when game time has reached the next whole second (and on the first call).
    void onFrame(engine::Host& host);
    // The lines written so far (tests compare runs).
    const std::vector<std::string>& lines() const { return lines_; }
    void keepLines(bool keep) { keep_ = keep; }

private:
    FILE* out_;
    std::vector<Provider> providers_;
    long nextSecond_ = 0;
    bool keep_ = false;
    std::vector<std::string> lines_;
};

// The game's fields of a trace line: level, showLevel, allowContact, car, equipment, hud.
void addGameTraceFields(engine::Host& host, nlohmann::json& line);
