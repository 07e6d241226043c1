/*
 * Turns the command line into an AppOptions in one pass, then checks the options that depend on
 * each other. Each value is checked as it is read, and the first bad one stops the parsing with a
 * message in the error string. The defaults come from AppOptions itself, so an option that is
 * absent leaves its field alone, and one given twice keeps the last value.
 */
#include "apps/gatecrash/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>

// The limits and defaults in this text are written out by hand; a change to kMaxGameSeconds, to
// the checks in parseOptions() or to the defaults in AppOptions needs the same change here.
const char* usageText() {
    return "usage: gatecrash [options]\n"
           "  --headless            run without a window or audio, as fast as the machine allows\n"
           "  --autoplay            a bot plays: it touches once touch is allowed and steers\n"
           "  --bot skilled|casual|idle\n"
           "                        which bot plays with --autoplay (default skilled; casual plays\n"
           "                        like a person on a phone, idle touches once and never steers)\n"
           "  --seconds N           stop after N seconds of game time (at most 86400)\n"
           "  --trace               print one JSON line per second of game time\n"
           "  --verbose             print the game's informational log lines too (slow zones, ad\n"
           "                        calls); without it only warnings and errors\n"
           "  --seed N              seed of the random generator (default: from the clock)\n"
           "  --data-dir DIR        where the saved progress lives (default: the XDG data home)\n"
           "  --content DIR         content folder (default: the game's own)\n"
           "  --record FILE         save the seed, saved values, frame times and pointer of this run\n"
           "  --replay FILE         play a recorded run back through the same loop, on a private\n"
           "                        copy of the saved values it started from\n"
           "  --screenshot FILE     render the frame at --at SECONDS of game time to a PNG and exit\n"
           "  --at SECONDS          game time of the screenshot (default 0)\n"
           "  --screenshots DIR     write frame-0001.png, frame-0002.png... into DIR, one every\n"
           "                        --every SECONDS of game time (default 1) until --seconds (30)\n"
           "  --window WxH          window size (default: portrait, fitting the display)\n"
           "  --scene NAME          start scene (default 0.StartScene)\n"
           "  --version             the version and commit this build was made from, and its content folder\n"
           "  --help                this text\n";
}

namespace {
// Game time of any option: up to a day, so a typo cannot run for ever.
constexpr double kMaxGameSeconds = 86400;

// The whole text must be a number: "5s" stops at the s and fails, and an empty text fails because
// nothing was read. "1e3" passes as 1000. The range test also turns away "nan", for which both
// comparisons are false, and "inf". The output is written even on failure.
bool parseDouble(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == '\0' && end != s && out >= 0 && out <= kMaxGameSeconds;
}
// For an unsigned type from_chars() takes no sign, so "-1" fails, and a number too large for 64
// bits gives an error instead of wrapping. The last test refuses text after the digits, as in
// "12x".
bool parseU64(const char* s, uint64_t& out) {
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
}  // namespace

// On failure the options read so far stay in the output, so the caller must not use it after a
// false return.
bool parseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Fetches the word after the option and moves the loop index past it, so the loop does not
        // read it as an option of its own. The word is taken as it stands, even if it starts with
        // dashes.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--trace") o.trace = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--bot") {
            if (!value(v)) return false;
            // The comma expression sets the message and then yields false, which is the value
            // returned; the same form is used for the other errors below.
            if (!parseBotKind(v, o.bot)) return error = "--bot needs skilled, casual or idle", false;
        } else if (a == "--seconds") {
            // The number goes through a local because the field is optional: it must stay unset
            // unless a valid value was given, as later code asks whether it is set.
            double d;
            if (!value(v)) return false;
            if (!parseDouble(v, d)) return error = "--seconds needs a number of seconds from 0 to 86400", false;
            o.seconds = d;
        } else if (a == "--at") {
            if (!value(v)) return false;
            if (!parseDouble(v, o.screenshotAt)) return error = "--at needs a number of seconds from 0 to 86400", false;
        } else if (a == "--seed") {
            uint64_t s;
            if (!value(v)) return false;
            if (!parseU64(v, s)) return error = "--seed needs a whole number", false;
            o.seed = s;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
        } else if (a == "--content") {
            if (!value(v)) return false;
            o.contentDir = v;
        } else if (a == "--record") {
            if (!value(v)) return false;
            o.recordFile = v;
        } else if (a == "--replay") {
            if (!value(v)) return false;
            o.replayFile = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshotFile = v;
        } else if (a == "--screenshots") {
            if (!value(v)) return false;
            o.screenshotDir = v;
        } else if (a == "--every") {
            if (!value(v)) return false;
            // parseDouble() lets 0 through, which suits a time but not the interval between two
            // pictures, so it is refused here.
            if (!parseDouble(v, o.screenshotEvery) || o.screenshotEvery <= 0)
                return error = "--every needs a number of seconds above 0, at most 86400", false;
        } else if (a == "--window") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // The fourth conversion is there to catch trailing text: "720x1280" fills three and
            // passes, "720x1280p" fills four, and "720x" only two. The separator may be x or X,
            // and each side must be from 64 to 8192.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 ||
                w > 8192 || h > 8192)
                return error = "--window needs a size like 720x1280", false;
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--scene") {
            if (!value(v)) return false;
            o.startScene = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // These checks wait until the loop is done, so the order of the two options does not matter.
    if (!o.recordFile.empty() && !o.replayFile.empty()) return error = "--record and --replay exclude each other", false;
    if (!o.screenshotFile.empty() && !o.screenshotDir.empty())
        return error = "--screenshot and --screenshots exclude each other", false;
    // A picture sequence needs an end, so it gets one of 30 seconds, unless the user gave a limit,
    // which may also be 0.
    if (!o.screenshotDir.empty() && !o.seconds) o.seconds = 30;
    return true;
}
