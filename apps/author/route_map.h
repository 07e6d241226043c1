#pragma once
// A top-down map of a route for a level designer: what lies where along the road, described as
// plain data, and drawn with the engine's renderer from above (orthographic) into a PNG.
#include <string>
#include <vector>

#include "engine/host/host.h"

struct RouteMap {
    struct Mark {
        engine::Vec3 position{0.f};
        std::string text;
        engine::Vec4 colour{1.f};
    };
    // A flat coloured rectangle on the road (zones, gate markers).
    struct Area {
        engine::Vec3 min{0.f}, max{0.f};
        engine::Vec4 colour{1.f};
    };
    std::string title;
    // The route runs along +z from zStart to zEnd.
    float zStart = 0.f, zEnd = 0.f;
    // Where each block starts, with its name.
    std::vector<Mark> blocks;
    // Gates ("Gear 20"), the final gate, groups and zones with their zombie counts, slow and
    // warning zones.
    std::vector<Mark> labels;
    std::vector<Area> areas;
    // Where the zombies of groups and zones will stand.
    std::vector<engine::Vec3> zombies;
};

class AuthorHost;
class GamePlayManager;

// Lays out level `level` of the catalogue with the director's own route routine, as play does,
// and returns its blocks in route order and a title. False with `error` when the catalogue has
// no such level or it names a block the play scene lacks.
bool layOutLevel(AuthorHost& author, GamePlayManager& director, int level, std::vector<engine::SceneObject*>& blocks,
                 std::string& title, std::string& error);
// Describes the blocks (roots laid out as play lays them) in route order.
RouteMap describeRoute(const std::vector<engine::SceneObject*>& blocks, const std::string& title);
// Draws the map of the scene in `host` with `map`'s marks, in columns of a fixed length side by
// side, and writes it as a PNG. Opens an offscreen window when there is no display. False with
// `error` when no window or renderer starts or the file cannot be written.
bool renderRouteMap(engine::Host& host, const RouteMap& map, const std::string& file, std::string& error);
