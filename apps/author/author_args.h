#pragma once
// The words after a subcommand's name: positional words and "--name value" options.
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "apps/author/commands.h"

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;
    bool has(const std::string& name) const { return options.count(name) > 0; }
    std::string get(const std::string& name, const std::string& fallback = {}) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// Every option takes a value; "--help" and "-h" set `help`. False with `error` for an option
// that is not in `known` or has no value.
bool parseArgs(const AuthorArgs& args, std::initializer_list<const char*> known, ParsedArgs& out, std::string& error);
// A whole decimal number in the range of `out`; false otherwise.
bool parseInt(const std::string& text, int& out);
bool parseSeed(const std::string& text, unsigned long long& out);
// "A..B", or "A" alone for one level: 1 <= first <= last.
bool parseLevelRange(const std::string& text, int& first, int& last);
// Whether two paths name the same file, or `path` lies in `folder` (or is it), once links and
// ".." are resolved; paths that do not exist yet compare by what they would be.
bool sameFile(const std::string& a, const std::string& b);
bool isInsideFolder(const std::string& path, const std::string& folder);
// Prints "gatecrash-author SUBCOMMAND: message" to standard error and returns `code`.
int commandError(const char* subcommand, const std::string& message, int code = 1);
