#pragma once
// Recorded runs: the seed, then each frame's time step and the primary pointer, enough to play the
// run back through the same loop and get the same game.
#include <cstdint>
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
    // The platform's keys of the frame (1 back, 2 focus lost, 4 mute): a pause is replayed too.
    int keys = 0;
    float y = 0;
};

struct Recording {
    uint64_t seed = 0;
    std::string startScene;
    std::vector<RecordedFrame> frames;
};

// One JSON object per line: a header {"seed", "scene", "version"}, then one array per frame:
// [dt, held, released, pressed, x, width, height, keys, y] (files without the last two load
// with no keys and y 0).
bool saveRecording(const std::string& file, const Recording& r, std::string& error);
bool loadRecording(const std::string& file, Recording& r, std::string& error);
