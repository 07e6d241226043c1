/*
 * Splits a subcommand's words into positional words and option values, and supplies the number,
 * range and path checks the commands apply to them. parseArgs stores values as plain text; a
 * caller converts them afterwards with parseInt, parseSeed or parseLevelRange, which answer false
 * without a message. commandError prints the message the caller chose and hands back the exit
 * code, so a command can return its result directly.
 */
#include "apps/author/author_args.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

bool parseArgs(const AuthorArgs& args, std::initializer_list<const char*> known, ParsedArgs& out, std::string& error) {
    out = ParsedArgs{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        // A word with one dash, such as "-x", counts as positional; "-h" was already taken above.
        if (a.rfind("--", 0) != 0) {
            out.positional.push_back(a);
            continue;
        }
        bool ok = false;
        for (const char* k : known) ok = ok || a == k;
        if (!ok) {
            error = "unknown option '" + a + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        // The next word is the value whatever it looks like, so "--out --seed" stores "--seed"
        // under "--out". A repeated option keeps its last value.
        out.options[a] = args[++i];
    }
    return true;
}

namespace {

// The whole text is one number of T (no sign where T has none, nothing after it).
template <class T>
bool parseWhole(const std::string& text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

bool parseInt(const std::string& text, int& out) { return parseWhole(text, out); }

bool parseSeed(const std::string& text, unsigned long long& out) { return parseWhole(text, out); }

bool parseLevelRange(const std::string& text, int& first, int& last) {
    const size_t dots = text.find("..");
    // Without dots both ends take the whole text: "7" gives 7..7, "3..5" gives 3 and 5.
    const std::string from = text.substr(0, dots);
    const std::string to = dots == std::string::npos ? text : text.substr(dots + 2);
    return parseInt(from, first) && parseInt(to, last) && first >= 1 && last >= first;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // This fails when a path does not exist, so the resolved names are compared next.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    const auto f = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    auto pi = p.begin();
    // Whole path components are compared, so "/a/bc" does not count as inside "/a/b".
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
        if (fi->empty()) break;  // a trailing separator
        else if (pi == p.end() || *pi != *fi) return false;
    return true;
}

int commandError(const char* subcommand, const std::string& message, int code) {
    std::fprintf(stderr, "gatecrash-author %s: %s\n", subcommand, message.c_str());
    return code;
}
