// command TEMPLATE OBJECT-PATH OPERATION: a design-time command by name, then the template saved.
#include <cstdio>

#include "apps/author/author_args.h"
#include "apps/author/author_host.h"
#include "apps/author/commands.h"
#include "apps/author/design_commands.h"
#include "engine/core/type_info.h"
#include "engine/log/log.h"
#include "game/zombies/HelperEditZombieZone.h"

namespace {

constexpr const char* kUsage =
    "usage: gatecrash-author command TEMPLATE OBJECT-PATH OPERATION [--content DIR]\n"
    "\n"
    "Runs a design-time command by name on the component at OBJECT-PATH in the template, waits\n"
    "while it works over frames, and writes the template back. OBJECT-PATH is \".\" for the root or\n"
    "a path of child names (\"Gates/SingleGate[1]\" is the second child of that name). OPERATION is\n"
    "the command's name (\"CreateItem\", \"HideRenderer\", \"GenerateZombie\", \"SaveZombiePosition\", ...),\n"
    "or Component.Operation when two components offer the same name.\n"
    "\n"
    "  --content DIR  content folder the template's templates are found in (default: the project's)\n";

constexpr int kMaxFrames = 100000;

// Walks from each component's type up through its bases, so inherited operations are listed too.
// They appear under the component's own type name, which is the name runDesignCommand compares in
// the Component.Operation form.
std::string operationsOf(const engine::SceneObject& o) {
    std::string out;
    for (auto& c : o.components())
        for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
            for (const engine::OperationInfo& op : t->operations)
                out += (out.empty() ? "" : ", ") + c->type().name + "." + op.name;
    return out.empty() ? "none" : out;
}

// Looks at the whole host and not just the component that was invoked: an active routine anywhere
// in the scene, or a formation helper still generating, keeps the command waiting.
bool busy(engine::Host& host) {
    if (host.routines().activeCount() > 0) return true;
    for (HelperEditZombieZone* helper : host.findAll<HelperEditZombieZone>())
        if (helper->IsGenerating()) return true;
    return false;
}

}  // namespace

bool runDesignCommand(AuthorHost& author, engine::SceneObject& root, const std::string& path,
                      const std::string& operation, std::string& error) {
    engine::Node* node = path == "." ? &root.node() : root.node().find(path);
    if (!node) {
        error = "no object at '" + path + "'";
        return false;
    }
    engine::SceneObject& target = node->object();
    // Splits at the first dot: "ZombieGroupController.SaveZombiePosition" gives a type and an
    // operation. Without a dot the type name stays empty and components of any type may match.
    const size_t dot = operation.find('.');
    const std::string typeName = dot == std::string::npos ? std::string() : operation.substr(0, dot);
    const std::string name = dot == std::string::npos ? operation : operation.substr(dot + 1);
    // The first component in order that is not destroyed and offers the operation is the one that
    // runs. Later ones with the same operation are not tried, even if this one does not finish, so
    // a type name is needed to reach them.
    for (auto& c : target.components()) {
        if (c->destroyed() || (!typeName.empty() && c->type().name != typeName)) continue;
        if (!c->type().findOperation(name)) continue;
        c->invoke(name);
        // The condition is checked before the first frame, so an operation that does all its work
        // inside invoke costs no frames.
        if (!author.runUntil([&] { return !busy(author.host()); }, kMaxFrames)) {
            error = "'" + operation + "' on '" + path + "' did not finish";
            return false;
        }
        return true;
    }
    error = "'" + path + "' offers no command '" + operation + "' (it offers: " + operationsOf(target) + ")";
    return false;
}

// Reads and writes the same file. Saving is the last step, so a wrong path, an unknown operation
// or a logged error leaves the template as it was.
int designCommand(const AuthorArgs& args) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--content"}, a, error)) return commandError("command", error + "\n" + kUsage, 2);
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.positional.size() != 3)
        return commandError("command", std::string("needs TEMPLATE OBJECT-PATH OPERATION\n") + kUsage, 2);
    const std::string& file = a.positional[0];
    AuthorHost author(a.get("--content"));
    author.addDirector();
    engine::SceneObject* root = author.instantiateFile(file, error);
    if (!root) return commandError("command", error);
    // The capture starts once the template is loaded, so the check below concerns what is logged
    // while the command runs. Load errors have already been reported by instantiateFile.
    engine::LogCapture log;
    if (!runDesignCommand(author, *root, a.positional[1], a.positional[2], error))
        return commandError("command", file + ": " + error);
    // A command that reports a problem (a missing template, a gate without a frame) saves nothing.
    if (!log.errors().empty()) return commandError("command", file + ": " + log.errors().front());
    if (!AuthorHost::save(*root, file, error)) return commandError("command", error);
    return 0;
}
