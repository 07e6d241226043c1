#include "apps/gatecrash/replay.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

using nlohmann::json;

bool saveRecording(const std::string& file, const Recording& r, std::string& error) {
    std::string tmp = file + ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    if (!out) return error = "cannot write " + file, false;
    out << json{{"version", 1}, {"seed", r.seed}, {"scene", r.startScene}}.dump() << "\n";
    char line[160];
    for (const auto& f : r.frames) {
        // %.9g keeps every bit of a float, so the replay steps the same times.
        std::snprintf(line, sizeof line, "[%.9g,%d,%d,%d,%.9g,%d,%d,%d,%.9g]\n", double(f.dt), f.held, f.released,
                      f.pressed, double(f.x), f.screenWidth, f.screenHeight, f.keys, double(f.y));
        out << line;
    }
    out.close();
    if (!out) return error = "cannot write " + file, false;
    if (std::rename(tmp.c_str(), file.c_str()) != 0) return error = "cannot write " + file, false;
    return true;
}

bool loadRecording(const std::string& file, Recording& r, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return error = "cannot read " + file, false;
    std::string text;
    if (!std::getline(in, text)) return error = file + " is empty", false;
    json head = json::parse(text, nullptr, false);
    if (!head.is_object() || head.value("version", 0) != 1 || !head.contains("seed") || !head["seed"].is_number_unsigned())
        return error = file + " is not a recording (bad header line)", false;
    r.seed = head["seed"].get<uint64_t>();
    r.startScene = head.value("scene", std::string("0.StartScene"));
    r.frames.clear();
    size_t lineNo = 1;
    while (std::getline(in, text)) {
        ++lineNo;
        if (text.empty()) continue;
        json f = json::parse(text, nullptr, false);
        bool ok = f.is_array() && (f.size() == 7 || f.size() == 9);
        for (size_t i = 0; ok && i < f.size(); ++i) ok = f[i].is_number();
        if (!ok) return error = file + ":" + std::to_string(lineNo) + ": not a frame", false;
        RecordedFrame fr;
        fr.dt = f[0].get<float>();
        fr.held = f[1].get<int>() != 0;
        fr.released = f[2].get<int>() != 0;
        fr.pressed = f[3].get<int>() != 0;
        fr.x = f[4].get<float>();
        fr.screenWidth = f[5].get<int>();
        fr.screenHeight = f[6].get<int>();
        if (f.size() == 9) {
            fr.keys = f[7].get<int>();
            fr.y = f[8].get<float>();
        }
        if (!(fr.dt >= 0 && fr.dt < 10) || fr.screenWidth <= 0 || fr.screenHeight <= 0)
            return error = file + ":" + std::to_string(lineNo) + ": frame values out of range", false;
        r.frames.push_back(fr);
    }
    return true;
}
