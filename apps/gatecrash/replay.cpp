/*
 * Writes a run as text, one JSON header line followed by one JSON array per frame, and reads it
 * back. Loading goes from the size-capped file read to parseRecording(), which hands the first
 * line to parseHeader() and the others to parseFrame() together with the version found in the
 * header. Each value is checked for type and range before it is converted, and the caller's
 * recording is replaced only once the whole text has passed.
 */
#include "apps/gatecrash/replay.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/file_write.h"
#include "engine/core/untrusted.h"

using nlohmann::json;

bool saveRecording(const std::string& file, const Recording& r, std::string& error) {
    json store = json::object();
    // Built separately from an empty object, so a run without saved values writes {} and not null,
    // which parseHeader() would refuse.
    for (auto& [key, value] : r.store) store[key] = value;
    std::string out =
        json{{"version", Recording::kVersion}, {"seed", r.seed}, {"scene", r.startScene}, {"store", store}}.dump() +
        "\n";
    // The longest line fits: three floats of about 15 characters and six integers of at most 11,
    // with the punctuation, stay below 130.
    char line[200];
    for (const auto& f : r.frames) {
        // %.9g keeps every bit of a float, so the replay steps the same times.
        std::snprintf(line, sizeof line, "[%.9g,%d,%d,%d,%.9g,%.9g,%d,%d,%d]\n", double(f.dt), f.held, f.released,
                      f.pressed, double(f.x), double(f.y), f.screenWidth, f.screenHeight, f.keys);
        out += line;
    }
    return engine::writeFileAtomically(file, out, error);
}

namespace {

// Only the numbers 0 and 1 pass; JSON's true and false are not integers here and fail.
bool isFlag(const json& v) { return v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1); }

// A pointer coordinate: finite and within a generous screen.
bool isCoordinate(const json& v) {
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= 1e6;
}

bool isScreenSize(const json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= 16384;
}

// Fills the recording while it checks, so after a failure it may be half set; parseRecording()
// passes a temporary one for that reason.
bool parseHeader(const json& head, Recording& r, std::string& why) {
    if (!head.is_object()) return why = "the first line is not a recording header", false;
    if (!head.contains("version") || !head["version"].is_number_integer())
        return why = "bad header line (no whole-number \"version\")", false;
    int64_t version = head["version"].get<int64_t>();
    // Older versions are still read, and newer ones are refused because their frames could have
    // another layout.
    if (version < 1 || version > Recording::kVersion)
        return why = "bad header line: version " + std::to_string(version) + " is not one this game reads (1 to " +
                     std::to_string(Recording::kVersion) + ")",
               false;
    // The parser marks whole numbers without a minus sign as unsigned, so a negative or fractional
    // seed fails here, while the full 64-bit range is kept.
    if (!head.contains("seed") || !head["seed"].is_number_unsigned())
        return why = "bad header line (no whole-number \"seed\")", false;
    r.version = int(version);
    r.seed = head["seed"].get<uint64_t>();
    // A header without a scene stands for this one; a scene that is present but empty is an error.
    r.startScene = "0.StartScene";
    if (head.contains("scene")) {
        if (!head["scene"].is_string() || head["scene"].get<std::string>().empty())
            return why = "bad header line (\"scene\" is not a scene name)", false;
        r.startScene = head["scene"].get<std::string>();
    }
    r.store.clear();
    if (head.contains("store")) {
        const json& store = head["store"];
        if (!store.is_object() || store.size() > 1000) return why = "bad header line (\"store\" is not a small object)", false;
        for (auto& [key, value] : store.items()) {
            if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX)
                return why = "bad header line (store value \"" + engine::shortText(key, 40) + "\" is not a 32-bit integer)",
                       false;
            r.store[key] = int32_t(value.get<int64_t>());
        }
    }
    return true;
}

bool parseFrame(const json& f, int version, RecordedFrame& fr, std::string& why) {
    // A version 1 frame is time step, held, released, pressed, x, width, height. Later ones put y
    // after x and the keys at the end, so the width moves from index 5 to 6. The length is checked
    // first because everything below reads by index.
    const size_t size = version == 1 ? 7 : 9;
    if (!f.is_array() || f.size() != size) return why = "not a frame (an array of " + std::to_string(size) + " numbers)", false;
    const size_t w = version == 1 ? 5 : 6;
    // The range is written as a negated test so that a NaN, which fails each comparison, is
    // refused as well. A step of 0 is allowed.
    if (!f[0].is_number() || !(f[0].get<double>() >= 0 && f[0].get<double>() < 10))
        return why = "frame values out of range (time step)", false;
    if (!isFlag(f[1]) || !isFlag(f[2]) || !isFlag(f[3])) return why = "frame values out of range (button flags)", false;
    if (!isCoordinate(f[4]) || (version >= 2 && !isCoordinate(f[5])))
        return why = "frame values out of range (pointer position)", false;
    if (!isScreenSize(f[w]) || !isScreenSize(f[w + 1])) return why = "frame values out of range (screen size)", false;
    // Three key bits are in use, so 7 is the highest value; a fourth key needs a higher limit here
    // and a bit in both GameApp::applyInput() and GameApp::runOneFrame().
    if (version >= 2 && !(f[8].is_number_integer() && f[8].get<int64_t>() >= 0 && f[8].get<int64_t>() <= 7))
        return why = "frame values out of range (keys)", false;
    fr.dt = f[0].get<float>();
    fr.held = f[1].get<int>() != 0;
    fr.released = f[2].get<int>() != 0;
    fr.pressed = f[3].get<int>() != 0;
    fr.x = f[4].get<float>();
    // Tells applyInput() whether y was recorded, since the 0 filled in for version 1 is no real
    // position.
    fr.hasY = version >= 2;
    fr.y = fr.hasY ? f[5].get<float>() : 0.f;
    fr.screenWidth = f[w].get<int>();
    fr.screenHeight = f[w + 1].get<int>();
    fr.keys = version >= 2 ? f[8].get<int>() : 0;
    return true;
}

}  // namespace

bool parseRecording(const std::string& text, const std::string& name, Recording& r, std::string& error) {
    std::string_view rest(text);
    size_t lineNo = 0;
    // Cuts the next line off the view without copying. A last line without a newline is still
    // returned, and blank lines are counted too, so the number in an error message matches the
    // file.
    auto nextLine = [&](std::string_view& line) {
        if (rest.empty()) return false;
        size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++lineNo;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line.empty()) return error = name + " is empty", false;
    std::string why;
    json head = engine::parseJsonText(line, why, 2);
    Recording loaded;
    // parseHeader() is called only if the JSON could be read; otherwise the parser's own reason is
    // used, or a general one if it gave none.
    if (head.is_discarded() || !parseHeader(head, loaded, why))
        return error = name + " is not a recording: " + (why.empty() ? "bad header line" : why), false;
    while (nextLine(line)) {
        // Blank lines are skipped, including those that hold only the carriage return of a Windows
        // line ending.
        if (line.empty() || line == "\r") continue;
        json f = engine::parseJsonText(line, why, 1);
        RecordedFrame fr;
        if (f.is_discarded()) why = "not a frame (" + why + ")";
        if (f.is_discarded() || !parseFrame(f, loaded.version, fr, why))
            return error = name + ":" + std::to_string(lineNo) + ": " + why, false;
        loaded.frames.push_back(fr);
    }
    if (loaded.frames.empty()) return error = name + " has a header but no frames: nothing to replay", false;
    // Nothing before this point touches the caller's recording, so a bad line late in the file
    // leaves it as it was.
    r = std::move(loaded);
    return true;
}

bool loadRecording(const std::string& file, Recording& r, std::string& error) {
    std::string text;
    // The size limit applies while reading, before any of the text is parsed.
    if (!engine::readFileCapped(file, Recording::kMaxFileBytes, text, error)) return error = "cannot read " + error, false;
    return parseRecording(text, file, r, error);
}
