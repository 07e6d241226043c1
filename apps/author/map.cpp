#include <cstdio>

#include "apps/author/commands.h"

int mapCommand(const AuthorArgs&) {
    std::fprintf(stderr, "gatecrash-author: not built yet\n");
    return 1;
}
