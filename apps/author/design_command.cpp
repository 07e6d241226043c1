#include <cstdio>

#include "apps/author/commands.h"

int designCommand(const AuthorArgs&) {
    std::fprintf(stderr, "gatecrash-author: not built yet\n");
    return 1;
}
