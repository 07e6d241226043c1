// formation TEMPLATE --amount N [--seed S]: lays out a group's or zone's zombies with the
// formation helper and keeps their positions in the template.
#include <cstdio>

#include "apps/author/author_args.h"
#include "apps/author/author_host.h"
#include "apps/author/commands.h"
#include "apps/author/design_commands.h"
#include "engine/core/random.h"
#include "engine/log/log.h"
#include "game/zombies/HelperEditZombieZone.h"
#include "game/zombies/ZombieGroupController.h"

namespace {

// The helper nudges a zombie until it is free; one trapped between others never is.
constexpr int kMaxFrames = 20000;

constexpr const char* kUsage =
    "usage: gatecrash-author formation TEMPLATE --amount N [--seed S] [--content DIR]\n"
    "\n"
    "Runs the formation helper on a zombie group or zone template frame by frame until every\n"
    "zombie stands free of the others, saves their positions into the group (_ZombiePosition) and\n"
    "writes the template back. A plain group takes a ring of at most 10; a zone of more than 10\n"
    "takes a grid of 15 columns in rows of 25. An amount of 0 changes nothing.\n"
    "\n"
    "  --amount N     zombies to lay out (0 or more)\n"
    "  --seed S       seed of the layout (default 1)\n"
    "  --content DIR  content folder the zombie template is found in (default: the project's)\n";

}  // namespace

// Starts the layout, runs frames until the helper reports that it is done, then has it save the
// positions. If the frame limit is reached, a helper added here is still on root, so the caller
// must not save the tree after a false result.
bool runFormation(AuthorHost& author, engine::SceneObject& root, int amount, std::string& error) {
    auto* group = root.getComponent<ZombieGroupController>();
    if (!group) {
        error = "'" + root.name() + "' has no ZombieGroupController";
        return false;
    }
    // A template without its own helper gets one for the run, working on the group's area.
    auto* helper = root.getComponent<HelperEditZombieZone>();
    // Remembers whether the helper was added here, so that it can be removed at the end and does
    // not get written into the template.
    const bool borrowed = helper == nullptr;
    if (borrowed) helper = root.addComponent<HelperEditZombieZone>();
    // Only empty settings are filled in from the group. A helper that came with the template keeps
    // its own area and zombie template when it has them.
    if (!helper->_Group) helper->_Group = group->_Group;
    if (helper->_ZombiePrefab.path().empty()) helper->_ZombiePrefab = group->_ZombiePrefab;
    helper->_Amount = amount;
    helper->GenerateZombie();
    if (!author.runUntil([helper] { return !helper->IsGenerating(); }, kMaxFrames)) {
        error = "the layout did not finish (zombie " + std::to_string(helper->_Count) + " of " +
                std::to_string(helper->_Amount) + " could not get free; try another --seed)";
        return false;
    }
    // Positions are saved while the helper still exists; a borrowed one is destroyed right after.
    helper->SaveZombiePosition();
    if (borrowed) author.host().destroyImmediate(helper);
    return true;
}

int formationCommand(const AuthorArgs& args) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--amount", "--seed", "--content"}, a, error))
        return commandError("formation", error + "\n" + kUsage, 2);
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.positional.size() != 1 || !a.has("--amount"))
        return commandError("formation", std::string("needs one template and --amount\n") + kUsage, 2);
    int amount = 0;
    if (!parseInt(a.get("--amount"), amount))
        return commandError("formation", "--amount needs a whole number, not '" + a.get("--amount") + "'", 2);
    // Zero passes this check and goes on to the helper; only negative amounts are turned away as
    // bad usage.
    if (amount < 0) return commandError("formation", "--amount cannot be negative (" + std::to_string(amount) + ")", 2);
    // With a fixed default, runs without --seed start from the same random state instead of a new
    // one each time.
    unsigned long long seed = 1;
    if (a.has("--seed") && !parseSeed(a.get("--seed"), seed))
        return commandError("formation", "--seed needs a whole number, not '" + a.get("--seed") + "'", 2);
    const std::string& file = a.positional[0];

    AuthorHost author(a.get("--content"));
    author.addDirector();
    engine::SceneObject* root = author.instantiateFile(file, error);
    if (!root) return commandError("formation", error);
    // Seeding after the director and the template are set up means that random draws made during
    // that setup cannot shift the layout.
    engine::random::seed(seed);
    engine::LogCapture log;
    if (!runFormation(author, *root, amount, error)) return commandError("formation", file + ": " + error);
    // A layout that finished but logged an error is not written back, so the template on disk
    // stays as it was.
    if (!log.errors().empty()) return commandError("formation", file + ": " + log.errors().front());
    if (!AuthorHost::save(*root, file, error)) return commandError("formation", error);
    return 0;
}
