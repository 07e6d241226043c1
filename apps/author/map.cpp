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

// Lays out the level's route with the director's own route routine and returns its blocks.
bool layOutLevel(AuthorHost& author, GamePlayManager& director, int level, std::vector<engine::SceneObject*>& blocks,
                 std::string& title, std::string& error) {
    const LevelInfo* info = nullptr;
    for (const LevelInfo& l : director._LevelData.levelInfo)
        if (l.level == level && !info) info = &l;
    if (!info) {
        error = "no level " + std::to_string(level) + " in Data/LevelData (" +
                std::to_string(director._LevelData.levelInfo.size()) + " levels)";
        return false;
    }
    for (int id : info->roadMapId)
        if (id < 1 || id > int(director._Block.size())) {
            error = "level " + std::to_string(level) + " names block " + std::to_string(id) +
                    ", but the play scene has " + std::to_string(director._Block.size());
            return false;
        }
    title = "Level " + std::to_string(level) + ": blocks";
    for (int id : info->roadMapId) title += " " + std::to_string(id);
    director._OnLevelDesign = false;
    director._CurrentLevel = level;
    director._ShowLevel = level;
    const engine::RoutineHandle route = director.startRoutine(director.LoadLevelSequence());
    if (!author.runUntil([&] { return !author.host().routines().running(route); }, 1000)) {
        error = "the route routine did not finish";
        return false;
    }
    for (int i = 0; i < director.node().childCount(); ++i) blocks.push_back(&director.node().child(i)->object());
    return true;
}

}  // namespace

int mapCommand(const AuthorArgs& args) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--level", "--out", "--content"}, a, error))
        return commandError("map", error + "\n" + kUsage, 2);
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!a.has("--out") || a.has("--level") == (a.positional.size() == 1) || a.positional.size() > 1)
        return commandError("map", std::string("needs --level N or one block, and --out\n") + kUsage, 2);
    int level = 0;
    if (a.has("--level") && !parseInt(a.get("--level"), level))
        return commandError("map", "--level needs a whole number, not '" + a.get("--level") + "'", 2);

    AuthorHost author(a.get("--content"));
    GamePlayManager* director = author.addDirector();
    std::vector<engine::SceneObject*> blocks;
    std::string title;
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
