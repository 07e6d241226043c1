#pragma once
// Command-line options of the game.
#include <cstdint>
#include <optional>
#include <string>

#include "apps/gatecrash/bot_policy.h"

struct AppOptions {
    bool headless = false;
    bool autoplay = false;
    BotKind bot = BotKind::Skilled;  // which bot plays with autoplay
    bool trace = false;
    // Informational log lines (slow zones, ad calls) on standard error too.
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::optional<double> seconds;  // stop after this much game time
    std::string dataDir;
    std::string contentDir;
    std::optional<uint64_t> seed;
    std::string recordFile;
    std::string replayFile;
    std::string screenshotFile;
    double screenshotAt = 0;
    // A numbered sequence of frames, one every `screenshotEvery` seconds of game time, until
    // --seconds (default 30) has passed.
    std::string screenshotDir;
    double screenshotEvery = 1;
    // Window size in window coordinates; 0 picks a portrait window that fits the display.
    int windowWidth = 0, windowHeight = 0;
    std::string startScene = "0.StartScene";
};

// Parses argv; returns false with a message in `error` on a bad option.
bool parseOptions(int argc, char** argv, AppOptions& out, std::string& error);
const char* usageText();
