// build-block ROADMAP.json --out FILE: a block template from a road-map record.
#include "apps/author/build_block.h"

#include <cstdio>
#include <filesystem>

#include "apps/author/author_args.h"
#include "apps/author/commands.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "game/levels/RoadMapData.h"
#include "game/levels/RouteController.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"

namespace {

// Length of one road piece along z: a road of 6 pieces puts the end point at 600.
constexpr float kPieceLength = 100.f;
// Builder routines that run longer than this many frames are taken as stuck.
constexpr int kMaxFrames = 20000;
// Slow-zone stripes lie this far apart along the road; warning signs stand this far beside it.
constexpr float kStripeSpacing = 5.f;
constexpr float kSignMargin = 2.5f;

constexpr const char* kUsage =
    "usage: gatecrash-author build-block ROADMAP.json --out FILE [--design TEMPLATE] [--seed S] [--content DIR]\n"
    "\n"
    "Builds a block template from a road-map record: the road pieces, the gates with their items,\n"
    "the zombie groups (their formations kept as saved positions) and zones, and the record's\n"
    "\"zones\" (slow and warning zones); sets the block's length to the road's amount.\n"
    "\n"
    "  --out FILE         the block template to write (written whole or not at all)\n"
    "  --design TEMPLATE  the design template, a resource path (default Design/RoadMapBlock)\n"
    "  --seed S           seed of the formations (default: the record's \"seed\", else its id)\n"
    "  --content DIR      content folder (default: the project's)\n";

// The live zombies of a group, as scene objects.
std::vector<engine::SceneObject*> liveZombies(const ZombieGroupController& group) {
    std::vector<engine::SceneObject*> out;
    for (const auto& ref : group._ListZombieController)
        if (ZombieController* z = ref.get()) out.push_back(&z->object());
    return out;
}

// Zombie objects do not go into the block: a group keeps its formation as saved positions, a
// zone already has its own and makes its zombies when the car reaches it.
void keepFormations(engine::Node& container) {
    // Only children that carry a zombie group are touched. The zombies are collected before the
    // positions are saved, because the same list is needed afterwards to destroy them.
    for (int i = 0; i < container.childCount(); ++i) {
        engine::SceneObject& placement = container.child(i)->object();
        auto* group = placement.getComponent<ZombieGroupController>();
        if (!group) continue;
        std::vector<engine::SceneObject*> zombies = liveZombies(*group);
        if (!placement.getComponent<ZombieZoneController>()) {
            // A group without live zombies gets an empty formation, so positions that came with
            // the template do not stay in the block.
            if (zombies.empty()) group->_ZombiePosition.clear();
            else group->SaveZombiePosition(zombies, nullptr);
        }
        for (engine::SceneObject* z : zombies) placement.host().destroyImmediate(z);
        // The zombies were just destroyed, so the references to them are dropped before the block
        // is saved.
        group->_ListZombieController.clear();
    }
}

// The zone's tag picks its template: tag "SlowZone" loads "Design/SlowZone". A SlowZone gets
// stripes spread along its length; for any other tag, each child is treated as a roadside sign.
bool placeZone(AuthorHost& author, engine::Node& container, const ZoneInfo& zone, std::string& error) {
    engine::SceneObject* o = author.instantiateResource("Design/" + zone.tag, error);
    if (!o) return false;
    o->node().setParent(&container, false);
    o->node().setLocalPosition(zone.position);
    if (auto* box = o->getComponent<engine::BoxCollider>()) {
        // Raising the centre by half the height puts the bottom of the box at the zone's own
        // position.
        box->setCenter(engine::Vec3(0.f, zone.size.y / 2, 0.f));
        box->setSize(zone.size);
    }
    engine::Node& n = o->node();
    if (zone.tag == "SlowZone") {
        // Stripes across the road every few units along the zone.
        engine::Node* stripe = n.find("Stripe");
        if (!stripe) return true;
        // A zone 22 long gives int(4.4) = 4 stripes, at z -7.5, -2.5, 2.5 and 7.5 around the
        // zone's centre. A zone shorter than one spacing still gets one stripe, at z 0.
        const int count = std::max(1, int(zone.size.z / kStripeSpacing));
        for (int i = 0; i < count; ++i) {
            // The template's own stripe becomes the first one and the rest are clones of it.
            // Position along z and width are computed from the zone for each, so copying the
            // already changed stripe does no harm.
            engine::Node* s = i == 0 ? stripe : &author.host().clone(stripe->object(), n)->node();
            const engine::Vec3 p = s->localPosition();
            s->setLocalPosition(
                engine::Vec3(p.x, p.y, -kStripeSpacing * float(count - 1) / 2 + kStripeSpacing * float(i)));
            const engine::Vec3 scale = s->localScale();
            // Leaves one unit free on each side of the road and never goes below a width of 1.
            s->setLocalScale(engine::Vec3(std::max(zone.size.x - 2.f, 1.f), scale.y, scale.z));
        }
    } else {
        // A sign on each side of the road.
        for (int i = 0; i < n.childCount(); ++i) {
            engine::Node* sign = n.child(i);
            const engine::Vec3 p = sign->localPosition();
            // The sign's place in the template decides its side; one at x 0 goes to the right. On
            // a road 10 wide the signs stand at -7.5 and 7.5.
            const float side = p.x < 0 ? -1.f : 1.f;
            sign->setLocalPosition(engine::Vec3(side * (zone.size.x / 2 + kSignMargin), p.y, p.z));
        }
    }
    return true;
}

}  // namespace

// The order matters: check the design, seed, run the builder, turn live zombies into saved
// positions, then add zones and set the length. On failure the partly built block stays in the
// author's scene, so a caller should give up that host.
engine::SceneObject* buildBlock(AuthorHost& author, const RoadMapRecord& record, const BlockBuildOptions& options,
                                std::string& error) {
    engine::SceneObject* block = author.instantiateResource(options.design, error);
    if (!block) return nullptr;
    RoadMapData* builder = block->getComponent<RoadMapData>();
    RouteController* route = block->getComponent<RouteController>();
    if (!builder || !route) {
        error = "design template '" + options.design + "' needs a RoadMapData and a RouteController on its root";
        return nullptr;
    }
    // Checked before anything is built; the loop over the record's zones below dereferences this
    // pointer without another test.
    engine::Node* zones = block->node().find("Zones");
    if (!record.zones.empty() && !zones) {
        error = "design template '" + options.design + "' has no \"Zones\" container for the record's zones";
        return nullptr;
    }
    // Seeding comes before SetData, which starts the builder, so the same record and seed give the
    // same formations. The option wins over the record's seed, and that over the id. Going through
    // unsigned keeps a negative id from being sign-extended to 64 bits.
    engine::random::seed(options.seedSet  ? options.seed
                         : record.seedSet ? record.seed
                                          : (unsigned long long)(unsigned(record.info.id)));
    builder->SetData(record.info);
    // SetData only starts the zombie routines; frames must run before the formations are complete
    // and can be read.
    if (!author.runUntil([builder] { return !builder->GenerationRunning(); }, kMaxFrames)) {
        error = "the zombie routines did not finish within " + std::to_string(kMaxFrames) + " frames";
        return nullptr;
    }
    if (engine::Node* container = builder->_ZombieInfo.get()) keepFormations(*container);
    for (const ZoneInfo& zone : record.zones)
        if (!placeZone(author, *zones, zone, error)) return nullptr;
    // The route's count and the end point are set together from the same amount, so that they
    // agree.
    route->count = record.info.roadInfo.amount;
    if (engine::Node* end = route->_EndPoint.get())
        end->setLocalPosition(
            engine::Vec3(end->localPosition().x, end->localPosition().y, kPieceLength * float(route->count)));
    if (!options.name.empty()) block->setName(options.name);
    return block;
}

// Returns 2 for bad usage and 1 when the work fails. The output is written only at the very end,
// so an earlier failure leaves an existing block file as it was.
int buildBlockCommand(const AuthorArgs& args) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--out", "--design", "--seed", "--content"}, a, error))
        return commandError("build-block", error + "\n" + kUsage, 2);
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.positional.size() != 1 || !a.has("--out"))
        return commandError("build-block", std::string("needs one record and --out\n") + kUsage, 2);
    BlockBuildOptions options;
    options.design = a.get("--design", kDefaultBlockDesign);
    if (a.has("--seed")) {
        options.seedSet = parseSeed(a.get("--seed"), options.seed);
        if (!options.seedSet)
            return commandError("build-block", "--seed needs a whole number, not '" + a.get("--seed") + "'", 2);
    }
    const std::string out = a.get("--out");
    // Compared as resolved paths, so a link or a ".." that leads back to the record is caught too.
    if (sameFile(out, a.positional[0]))
        return commandError("build-block", "--out " + out + " is the record itself; write the block elsewhere", 2);
    // "Blocks/Level31.json" names the root object "Level31".
    options.name = std::filesystem::path(out).stem().string();

    RoadMapRecord record;
    if (!readRoadMapRecord(a.positional[0], record, error)) return commandError("build-block", error);
    for (const std::string& w : record.warnings)
        std::fprintf(stderr, "gatecrash-author build-block: warning: %s\n", w.c_str());

    AuthorHost author(a.get("--content"));
    author.addDirector();
    engine::LogCapture log;
    engine::SceneObject* block = buildBlock(author, record, options, error);
    if (!block) return commandError("build-block", a.positional[0] + ": " + error);
    // buildBlock can return a block although something logged an error on the way; such a block is
    // not saved.
    if (!log.errors().empty()) return commandError("build-block", a.positional[0] + ": " + log.errors().front());
    if (!AuthorHost::save(*block, out, error)) return commandError("build-block", error);
    return 0;
}
