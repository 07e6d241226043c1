/*
 * Three steps lead from a level number to a picture. layOutLevel runs the director's route routine
 * until it ends and hands back the blocks now under the director. describeRoute walks those blocks
 * and gathers markers, labels, zombie places and the route's extent into a RouteMap, which holds
 * copies and no scene pointers. renderRouteMap then draws the host's scene from straight above,
 * one stretch of road per column, lays the RouteMap's marks over it and writes the columns side by
 * side into one PNG. The scene must still hold the laid-out route at that point, since the meshes
 * come from it and not from the RouteMap.
 */
#include "apps/author/route_map.h"

#include "apps/author/author_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/maths.h"
#include "engine/physics/collider.h"
#include "engine/platform/image_io.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/window.h"
#include "game/foundation/constant.h"
#include "game/gates/FinalGateController.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RouteController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {

// World units in one step of RouteController's count: a block with count 3 is 300 units long.
constexpr float kRoadUnit = 100.f;
// Pixels per world unit and the size of one column of the picture.
constexpr float kPixelsPerUnit = 8.f;
// At 8 pixels per unit a column shows 560 / 8 = 70 units across the road and 1600 / 8 = 200 units
// along it.
constexpr int kColumnWidth = 560, kColumnHeight = 1600;
constexpr float kLabelPixels = 13.f;

const engine::Vec4 kWhite(1.f), kYellow(1.f, 0.9f, 0.35f, 1.f), kRed(1.f, 0.72f, 0.7f, 1.f);

// The value the player gets: 0 stands for the default of fuel, gear and damage; the car takes a
// tank's or a block's damage by its size, whatever its sign.
int shownValue(const GateController& gate) {
    const float v = gate.Value();
    switch (gate.objectType()) {
        case ObjectType::Fuel:
            return int(v == 0.f ? Constant::_DefaultFuelvalue : v);
        case ObjectType::HugeFuel:
        case ObjectType::Block:
            // A value of -30 shows as 30. The conversion to int drops any fraction, so 12.5 shows
            // as 12.
            return int(v == 0.f ? Constant::_DefaultObstacle : std::fabs(v));
        default:
            return gate.GetValue();
    }
}

engine::Vec4 gateColour(ObjectType type) {
    switch (type) {
        case ObjectType::Fuel:
        case ObjectType::Gear:
            return {0.25f, 0.85f, 0.35f, 0.8f};
        case ObjectType::HugeFuel:
        case ObjectType::Block:
            return {0.9f, 0.2f, 0.2f, 0.8f};
        case ObjectType::None:
            return {0.6f, 0.6f, 0.6f, 0.8f};
        default:
            return {0.3f, 0.55f, 1.f, 0.8f};
    }
}

// Appends to `map` and never clears it, so the label test below also sees the labels of blocks
// described earlier.
void describeBlock(engine::SceneObject& block, RouteMap& map) {
    for (GateController* gate : block.getComponentsInChildren<GateController>()) {
        const engine::Vec3 p = gate->node().position();
        const ObjectType type = gate->objectType();
        std::string text = type == ObjectType::None ? "empty" : Korvath::Vehicle::Utils::ToString(type);
        // A value that comes out as 0 is left off and the name stands alone, except for fuel and
        // gear, which show their number even then.
        if (type != ObjectType::None &&
            (shownValue(*gate) != 0 || type == ObjectType::Fuel || type == ObjectType::Gear))
            text += " " + std::to_string(shownValue(*gate));
        // Gates side by side take turns above and below their markers, so their labels stay apart.
        float dz = 3.5f;
        // Two gates at x -4 and 4, both at z 50: the first label goes to z 53.5; the second finds
        // it 8 units away in x at the same z and moves to 46.5. A third at x 12 is 16 from the
        // first label and 7 in z from the second, so it stays at 53.5.
        for (const RouteMap::Mark& m : map.labels)
            if (std::abs(m.position.x - p.x) < 10.f && std::abs(m.position.z - (p.z + dz)) < 2.f) dz = -3.5f;
        map.labels.push_back({p + engine::Vec3(0, 0, dz), text, kWhite});
        // A marker is 6 units across the road and 2 along it, centred on the gate whatever the
        // size of the gate itself.
        map.areas.push_back({p - engine::Vec3(3, 0, 1), p + engine::Vec3(3, 0, 1), gateColour(type)});
    }
    for (FinalGateController* gate : block.getComponentsInChildren<FinalGateController>())
        map.labels.push_back({gate->node().position() + engine::Vec3(0, 0, 4), "FINAL GATE", kYellow});
    for (ZombieGroupController* group : block.getComponentsInChildren<ZombieGroupController>()) {
        const bool zone = dynamic_cast<ZombieZoneController*>(group) != nullptr;
        const engine::Vec3 p = group->node().position();
        // The offsets are added to the group's position as they are; rotation and scale of the
        // node play no part.
        for (const engine::Vec3& offset : group->_ZombiePosition) map.zombies.push_back(p + offset);
        const std::string count = std::to_string(group->_ZombiePosition.size());
        map.labels.push_back({p + engine::Vec3(-20, 0, 0), (zone ? "Zone " : "Group ") + count, kRed});
    }
    for (engine::BoxCollider* box : block.getComponentsInChildren<engine::BoxCollider>()) {
        const engine::SceneObject& o = box->object();
        const bool slow = o.compareTag("SlowZone"), warning = o.compareTag("WarningZone");
        // Box colliders with other tags, or none, are of no interest to the map.
        if (!slow && !warning) continue;
        const engine::Bounds b = box->bounds();
        map.areas.push_back(
            {b.min(), b.max(), slow ? engine::Vec4(1.f, 0.75f, 0.1f, 0.35f) : engine::Vec4(1.f, 0.1f, 0.1f, 0.35f)});
        // The label stands 7 units beyond the zone's edge in x, so it does not cover the coloured
        // area.
        map.labels.push_back(
            {engine::Vec3(b.max().x + 7, 0, b.center.z), slow ? "SLOW" : "WARNING", slow ? kYellow : kRed});
    }
}

}  // namespace

// The extent runs from the least start to the greatest end, so it does not depend on the order of
// `blocks`. Blocks at z 0 with count 3 and z 300 with count 2 give zStart 0 and zEnd 500. A block
// without a RouteController counts as length 0 but is still named and described. An empty list
// gives a map with a title and a zero extent. The pointers must not be null.
RouteMap describeRoute(const std::vector<engine::SceneObject*>& blocks, const std::string& title) {
    RouteMap map;
    map.title = title;
    bool first = true;
    for (engine::SceneObject* block : blocks) {
        const float z = block->node().position().z;
        const RouteController* route = block->getComponent<RouteController>();
        const float length = kRoadUnit * float(route ? route->count : 0);
        // The first block sets both ends outright. Taking the minimum against the initial 0 would
        // stretch a route that starts at z 300 back to 0.
        map.zStart = first ? z : std::min(map.zStart, z);
        map.zEnd = first ? z + length : std::max(map.zEnd, z + length);
        first = false;
        map.blocks.push_back({block->node().position(), block->name(), kWhite});
        describeBlock(*block, map);
    }
    return map;
}

namespace {

// The marks of `map` as draw items and labels, over the scene's own meshes.
void addMarks(const RouteMap& map, engine::FrameDescription& f) {
    // Turns a rectangle in x and z into a thin box at height `y`; the heights of `lo` and `hi` are
    // ignored. Sides are kept to at least 0.1, so an area with no width or length still has
    // something to draw.
    auto flat = [](engine::Vec3 lo, engine::Vec3 hi, float y, engine::Vec4 colour) {
        engine::DrawItem d;
        d.mesh.kind = engine::MeshKind::Box;
        const engine::Vec3 c((lo.x + hi.x) / 2, y, (lo.z + hi.z) / 2);
        d.model = glm::translate(engine::Mat4(1.f), c) *
                  glm::scale(engine::Mat4(1.f),
                             engine::Vec3(std::max(hi.x - lo.x, 0.1f), 0.05f, std::max(hi.z - lo.z, 0.1f)));
        d.colour = colour;
        // The scene's light must not tint the marks, whose colours carry meaning.
        d.unlit = true;
        return d;
    };
    // Heights set the layers as the camera sees them from y 200: areas at 12, zombies and block
    // lines at 13, labels from 14 up.
    for (const RouteMap::Area& a : map.areas) f.draws.push_back(flat(a.min, a.max, 12.f, a.colour));
    for (const engine::Vec3& z : map.zombies)
        f.draws.push_back(flat(z - engine::Vec3(0.45f), z + engine::Vec3(0.45f), 13.f, {0.55f, 0.05f, 0.05f, 1.f}));
    for (const RouteMap::Mark& b : map.blocks) {
        // The line across the road uses only the block's z and always spans x -30 to 30, so starts
        // line up even if a block is shifted sideways.
        f.draws.push_back(flat({-30, 0, b.position.z - 0.3f}, {30, 0, b.position.z + 0.3f}, 13.f, {1, 1, 1, 0.9f}));
        f.labels.push_back({engine::Vec3(24, 14, b.position.z + 3), b.text, kLabelPixels, kWhite, true});
    }
    for (const RouteMap::Mark& m : map.labels)
        f.labels.push_back({m.position + engine::Vec3(0, 14, 0), m.text, kLabelPixels, m.colour, true});
}

}  // namespace

bool renderRouteMap(engine::Host& host, const RouteMap& map, const std::string& file, std::string& error) {
    // This has to come before the window opens, because SDL picks its video driver when video
    // starts. A driver already named in the environment is left alone.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Window window;
    engine::WindowConfig config;
    config.title = "gatecrash-author map";
    config.width = kColumnWidth;
    config.height = kColumnHeight;
    config.resizable = false;
    config.vsync = false;
    if (!window.open(config)) {
        error = "no window could open for drawing the map";
        return false;
    }
    bool ok = false;
    {
        // The braces around this part end the life of the renderer and the view once drawing is
        // over, before window.close() below.
        engine::Renderer renderer(engine::RendererConfig{host.resources().contentDir()});
        if (!renderer.init()) {
            window.close();
            error = "the renderer could not start";
            return false;
        }
        renderer.setViewportSize(kColumnWidth, kColumnHeight);
        engine::SceneView view(host);
        view.setInterpolate(false);
        const float columnLength = float(kColumnHeight) / kPixelsPerUnit;
        // Rounded up so that the end of the route is not cut off: 500 units need 2.5 columns and
        // get 3. A route of zero length still gets one.
        const int columns = std::max(1, int(std::ceil((map.zEnd - map.zStart) / columnLength)));
        engine::RgbaImage image;
        image.width = kColumnWidth * columns;
        image.height = kColumnHeight;
        // The factors are widened to size_t before multiplying, so a long route cannot overflow
        // int. Three columns take 1680 * 1600 * 4 = 10,752,000 bytes.
        image.pixels.assign(size_t(image.width) * size_t(image.height) * 4, 0);
        ok = true;
        for (int c = 0; c < columns && ok; ++c) {
            const float z0 = map.zStart + columnLength * float(c);
            // Each column starts from a fresh description, otherwise the marks of the previous
            // column would be added a second time. Nothing steps the host inside this loop, so the
            // columns show one and the same moment.
            engine::FrameDescription f = view.build(kColumnWidth, kColumnHeight);
            // Drops the game's own interface, leaving the list free for the scale and the title.
            f.ui.clear();
            f.cameraPosition = engine::Vec3(0.f, 200.f, z0 + columnLength / 2);
            // A quarter turn about x makes the camera look straight down with +z towards the top
            // of the picture. The tick positions below count on that direction.
            f.cameraRotation = engine::angleAxis(90.f, engine::Vec3(1, 0, 0));
            // The view's height in world units must equal the column length, or the picture no
            // longer has kPixelsPerUnit pixels per unit and the ticks drift from the road.
            f.orthographicHeight = columnLength;
            f.nearPlane = 1.f;
            f.farPlane = 400.f;
            f.fogStart = f.fogEnd = 0.f;
            f.clearColour = {0.36f, 0.55f, 0.3f, 1.f};
            f.lightDirection = {0.2f, -1.f, 0.3f};
            addMarks(map, f);
            // The scale: a tick and the road-unit number at every 100 units, on the left edge.
            for (int unit = int(std::ceil(z0 / kRoadUnit)); float(unit) * kRoadUnit <= z0 + columnLength; ++unit) {
                // Interface y grows downwards while z grows upwards, hence the subtraction. With
                // z0 at 200, unit 3 lies at 1600 - 100 * 8 = 800, the middle. Unit 2 falls on the
                // bottom edge and unit 4 on the top one, so a tick on a seam appears in both
                // columns.
                const float y = float(kColumnHeight) - (float(unit) * kRoadUnit - z0) * kPixelsPerUnit;
                engine::UiItem tick;
                tick.min = {0.f, y - 1.f};
                tick.max = {40.f, y + 1.f};
                tick.colour = {1, 1, 1, 1};
                f.ui.push_back(tick);
                engine::UiItem text;
                text.kind = engine::UiItem::Kind::Text;
                text.min = {4.f, y - 20.f};
                text.max = {80.f, y - 2.f};
                text.text = std::to_string(unit);
                text.fontPixels = 16.f;
                text.align = engine::TextAlign::Left;
                text.bold = true;
                f.ui.push_back(text);
            }
            if (c == 0) {
                engine::UiItem title;
                title.kind = engine::UiItem::Kind::Text;
                title.min = {0.f, 0.f};
                title.max = {float(kColumnWidth), 40.f};
                title.text = map.title + "  (scale: road units of 100)";
                title.fontPixels = 18.f;
                title.bold = true;
                f.ui.push_back(title);
            }
            renderer.renderFrame(f);
            std::vector<std::uint8_t> rgba;
            int w = 0, h = 0;
            // The copy below relies on this exact size; a picture of other dimensions would land
            // in the wrong place or run past its column.
            ok = renderer.readPixels(rgba, w, h) && w == kColumnWidth && h == kColumnHeight;
            if (!ok) {
                error = "could not read the drawn map back";
                break;
            }
            // Rows of one column are not adjacent in the wide image, so each is copied by itself.
            // With three columns, row 2 of column 1 starts at byte (2 * 1680 + 560) * 4 = 15,680.
            for (int row = 0; row < h; ++row)
                std::copy_n(rgba.begin() + ptrdiff_t(row) * w * 4, size_t(w) * 4,
                            image.pixels.begin() + (ptrdiff_t(row) * image.width + ptrdiff_t(c) * w) * 4);
        }
        // Nothing is written unless every column was drawn and read back, so no partial map is
        // left by a failed read.
        if (ok && !engine::writePngRgba(file, image.width, image.height, image.pixels, error)) ok = false;
    }
    window.close();
    return ok;
}

// Lays out the level's route with the director's own route routine and returns its blocks.
bool layOutLevel(AuthorHost& author, GamePlayManager& director, int level, std::vector<engine::SceneObject*>& blocks,
                 std::string& title, std::string& error) {
    const LevelInfo* info = nullptr;
    // When a level number occurs twice, the first entry wins. The loop variable must stay a
    // reference: `info` keeps its address after the loop.
    for (const LevelInfo& l : director._LevelData.levelInfo)
        if (l.level == level && !info) info = &l;
    if (!info) {
        error = "no level " + std::to_string(level) + " in Data/LevelData (" +
                std::to_string(director._LevelData.levelInfo.size()) + " levels)";
        return false;
    }
    // Road-map ids count from 1. All are checked before the routine starts, so a bad id is
    // reported by number and the director is left untouched.
    for (int id : info->roadMapId)
        if (id < 1 || id > int(director._Block.size())) {
            error = "level " + std::to_string(level) + " names block " + std::to_string(id) +
                    ", but the play scene has " + std::to_string(director._Block.size());
            return false;
        }
    title = "Level " + std::to_string(level) + ": blocks";
    for (int id : info->roadMapId) title += " " + std::to_string(id);
    // LoadLevelSequence takes no arguments, so the director's fields have to hold the level before
    // the routine starts.
    director._OnLevelDesign = false;
    director._CurrentLevel = level;
    director._ShowLevel = level;
    const engine::RoutineHandle route = director.startRoutine(director.LoadLevelSequence());
    // The wait is bounded, so a routine that never ends becomes an error and not a hang.
    if (!author.runUntil([&] { return !author.host().routines().running(route); }, 1000)) {
        error = "the route routine did not finish";
        return false;
    }
    // The blocks are the director's direct children, appended in child order to whatever `blocks`
    // already holds. They stay owned by the scene, so the pointers last only as long as it keeps
    // them.
    for (int i = 0; i < director.node().childCount(); ++i) blocks.push_back(&director.node().child(i)->object());
    return true;
}
