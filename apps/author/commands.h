#pragma once
// The subcommands of gatecrash-author, the level designer's tool. Each takes the words after its
// own name, prints one clear message naming the file and the entry on bad input, and returns the
// process exit code (0 on success, 1 on a failure of the work, 2 on bad usage).
#include <string>
#include <vector>

using AuthorArgs = std::vector<std::string>;

// build-block ROADMAP.json --out content/Blocks/NAME.json
int buildBlockCommand(const AuthorArgs& args);
// formation TEMPLATE --amount N [--seed S]
int formationCommand(const AuthorArgs& args);
// command TEMPLATE OBJECT-PATH OPERATION
int designCommand(const AuthorArgs& args);
// map (--level N | BLOCK.json) --out FILE.png
int mapCommand(const AuthorArgs& args);
// validate [--levels A..B] [--seeds K] [--bot all|BOT,BOT..] [--report DIR] [--jobs N]
int validateCommand(const AuthorArgs& args);
// generate --levels A..B --seed S [--out DIR] [--jobs N] [--report DIR] ...
int generateCommand(const AuthorArgs& args);
