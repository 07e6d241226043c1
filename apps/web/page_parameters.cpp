/*
 * Turns a page's query string into game options, an optional level and a list of problems worded
 * for the player. The query is cut at each '&' and then at the first '=', and only then are the
 * two halves decoded, so an escaped separator stays inside its value. A refused value adds a
 * problem and leaves its setting as it was; an unknown name is skipped silently. When a name
 * repeats, the last accepted value wins.
 */
#include "apps/web/page_parameters.h"

#include <charconv>
#include <cstdint>

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' is a space, %XX a byte; a broken escape stays as written.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            // For %2B this gives 2 * 16 + 11 = 43, a plus sign that is not turned into a space.
            out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The number must fill the whole string: "12x", a leading space and a value too big for T all
// fail. Read out only after true.
template <typename T>
bool whole(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool flag(const std::string& s, bool& out) {
    // A bare name counts as on, so "?trace" equals "?trace=1".
    if (s.empty() || s == "1" || s == "true") return out = true, true;
    if (s == "0" || s == "false") return out = false, true;
    return false;
}

// A value quoted back to the player, cut short so a pasted essay stays one line.
std::string quotedBack(const std::string& v) { return "\"" + (v.size() > 40 ? v.substr(0, 40) + "..." : v) + "\""; }
}  // namespace

PageParameters parsePageParameters(const std::string& query) {
    PageParameters page;
    size_t start = !query.empty() && query[0] == '?' ? 1 : 0;
    // The last pair sets start to size + 1, which ends the loop; an empty query or a trailing '&'
    // gives one empty pair, skipped below.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string name = decode(pair.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        if (name == "seed") {
            uint64_t seed;
            if (whole(value, seed)) page.options.seed = seed;
            else page.problems.push_back("seed needs a whole number, not " + quotedBack(value));
        } else if (name == "autoplay" || name == "trace") {
            bool on;
            if (!flag(value, on)) page.problems.push_back(name + " needs 1 or 0, not " + quotedBack(value));
            else (name == "trace" ? page.options.trace : page.options.autoplay) = on;
        } else if (name == "level") {
            int level;
            // The range is tested only once parsing has set level.
            if (whole(value, level) && level >= 1 && level <= kMaxPageLevel) page.level = level;
            else page.problems.push_back("level needs a whole number from 1 to " + std::to_string(kMaxPageLevel) +
                                         ", not " + quotedBack(value));
        }
    }
    return page;
}
