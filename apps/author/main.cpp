// gatecrash-author: builds road-map blocks and formations, runs design-time commands by name,
// draws level maps, plays every level to report how hard it is and generates levels.
#include <cstdio>
#include <cstring>

#include "apps/author/commands.h"

namespace {

// One row of the command table; run gets the arguments after the subcommand's name, and its result
// becomes the exit status.
struct Subcommand {
    const char* name;
    int (*run)(const AuthorArgs&);
    const char* summary;
};

// Both the usage text and the dispatch in main walk this table, so a new subcommand needs just a
// row here.
constexpr Subcommand kSubcommands[] = {
    {"build-block", buildBlockCommand, "build a block template from a road-map record"},
    {"formation", formationCommand, "generate and save a group's or zone's zombie positions"},
    {"command", designCommand, "run a design-time command by name and save the template"},
    {"map", mapCommand, "draw a top-down map of a level or a block"},
    {"validate", validateCommand, "play every level with the bot and report how hard it is"},
    {"generate", generateCommand, "draft levels after the hand-made ones, proven by the bots"},
};

void printUsage(std::FILE* out) {
    std::fputs("usage: gatecrash-author SUBCOMMAND [options]   (SUBCOMMAND --help for its options)\n\n", out);
    for (const Subcommand& s : kSubcommands) std::fprintf(out, "  %-12s %s\n", s.name, s.summary);
}

}  // namespace

int main(int argc, char** argv) {
    // Asking for help prints to stdout and succeeds; giving no arguments is a usage error, so the
    // same text goes to stderr with status 2.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Subcommand& s : kSubcommands) {
        // Skips the program's name and the subcommand: for "map --level 3" the command receives
        // "--level" and "3".
        if (std::strcmp(argv[1], s.name) == 0) return s.run(AuthorArgs(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "gatecrash-author: unknown subcommand '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
