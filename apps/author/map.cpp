// map (--level N | BLOCK.json) --out FILE.png: a top-down picture of a level's route or a block.
#include <cstdio>

#include "apps/author/author_args.h"
#include "apps/author/author_host.h"
#include "apps/author/commands.h"
#include "apps/author/route_map.h"
#include "game/levels/GamePlayManager.h"

namespace {

constexpr const char* kUsage =
    "usage: gatecrash-author map (--level N | BLOCK.json) --out FILE.png [--content DIR]\n"
    "\n"
    "Draws a top-down map of a level's route as play lays it out (start block, the level's blocks,\n"
    "end block) or of one block: road pieces, each gate with its item and the value the player\n"
    "gets, the final gate, zombie groups and zones with their zombie counts and places, slow and\n"
    "warning zones, and a scale in road units (100 world units). The route reads upward, in\n"
    "columns of 200 units from left to right.\n"
    "\n"
    "  --level N      a level of the catalogue Data/LevelData\n"
    "  --out FILE     the PNG to write\n"
    "  --content DIR  content folder (default: the project's)\n";

}  // namespace

// Mistakes in the arguments end with status 2 and are found before the host is created; failures
// while building or drawing leave the status to commandError's default.
int mapCommand(const AuthorArgs& args) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--level", "--out", "--content"}, a, error))
        return commandError("map", error + "\n" + kUsage, 2);
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The equality refuses both sources together as well as neither of them. Two blocks beside
    // --level would pass it, as true is compared with false, so the count of blocks is tested on
    // its own.
    if (!a.has("--out") || a.has("--level") == (a.positional.size() == 1) || a.positional.size() > 1)
        return commandError("map", std::string("needs --level N or one block, and --out\n") + kUsage, 2);
    // Writing the picture over the block would destroy the input file.
    if (a.positional.size() == 1 && sameFile(a.get("--out"), a.positional[0]))
        return commandError("map", "--out " + a.get("--out") + " is the block itself; write the picture elsewhere", 2);
    int level = 0;
    if (a.has("--level") && !parseInt(a.get("--level"), level))
        return commandError("map", "--level needs a whole number, not '" + a.get("--level") + "'", 2);

    // The host is used again to render the map, so it has to stay alive until the end of the
    // function along with the objects made through it.
    AuthorHost author(a.get("--content"));
    GamePlayManager* director = author.addDirector();
    std::vector<engine::SceneObject*> blocks;
    std::string title;
    // A level needs the director to lay out its route and may yield several blocks; a block file
    // is instantiated alone. Both ways end in the same list and title, so the drawing below
    // doesn't depend on the source.
    if (a.has("--level")) {
        if (!director || !layOutLevel(author, *director, level, blocks, title, error))
            return commandError("map", error);
    } else {
        engine::SceneObject* block = author.instantiateFile(a.positional[0], error);
        if (!block) return commandError("map", error);
        blocks.push_back(block);
        title = block->name();
    }
    const RouteMap map = describeRoute(blocks, title);
    if (!renderRouteMap(author.host(), map, a.get("--out"), error)) return commandError("map", error);
    return 0;
}
