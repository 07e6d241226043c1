#pragma once
// Recorded runs: the seed, the saved values the run started from, then each frame's time step and
// the whole primary pointer, enough to play the run back through the same loop, in another
// process, and get the same game.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RecordedFrame {
    float dt = 0;
    bool held = false;
    bool released = false;
    bool pressed = false;
    float x = 0;
    int screenWidth = 720;
    int screenHeight = 1280;
    float y = 0;
    // False for frames of version 1 files, which did not record y: the replay leaves y alone.
    bool hasY = true;
    // The platform's keys of the frame (1 back, 2 focus lost, 4 mute): a pause is replayed too.
    int keys = 0;
};

struct Recording {
    // Version 1 kept the pointer's x but not its y; version 2 keeps everything the run reads.
    static constexpr int kVersion = 2;
    // About six hours of frames at 70 per second.
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;

    int version = kVersion;
    uint64_t seed = 0;
    std::string startScene;
    // The persistent store as the run found it (version 2).
    std::map<std::string, int32_t> store;
    std::vector<RecordedFrame> frames;
};

// One JSON value per line: a header {"version", "seed", "scene", "store"}, then one array per
// frame: [dt, held, released, pressed, x, y, screenWidth, screenHeight, keys] (version 1: no y
// and no keys).
bool saveRecording(const std::string& file, const Recording& r, std::string& error);
// Reads either version; refuses, naming the file and line, any header or frame that is not
// well formed (wrong types, non-finite or out-of-range numbers), and files over kMaxFileBytes.
bool loadRecording(const std::string& file, Recording& r, std::string& error);
// The same from text already read; `name` stands for the file in messages.
bool parseRecording(const std::string& text, const std::string& name, Recording& r, std::string& error);
