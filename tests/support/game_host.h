#pragma once
// A host for game tests: media and physics systems installed and every engine and game
// component registered, on a private content folder (or the project's content on request).
#include <string>

#include "engine/host/host.h"
#include "engine/media/media.h"
#include "engine/physics/physics.h"
#include "game/foundation/game_components.h"
#include "support/test_host.h"

namespace testing_support {

// Registers every component class once per test program.
inline void registerEverythingOnce() {
    static const bool done = [] {
        engine::registerMediaComponents();
        engine::registerPhysicsComponents();
        registerGameComponents();
        return true;
    }();
    (void)done;
}

// The object at "Root/Child/...", the first name a root object of the active scene; null when
// any step is missing.
inline engine::SceneObject* objectAt(engine::Host& host, const std::string& path) {
    const size_t slash = path.find('/');
    engine::SceneObject* root = host.find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Node* n = root->node().find(path.substr(slash + 1));
    return n ? &n->object() : nullptr;
}

struct GameHost {
    // projectContent: use the project's content folder instead of an empty private one.
    explicit GameHost(bool projectContent = false) : test((registerEverythingOnce(), projectContent)), host(test.host) {
        host.addSystem<engine::PhysicsSystem>();
        engine::installMedia(host);
    }
    // Writes a file under the content folder (templates, scenes, data).
    void writeContent(const std::string& relative, const std::string& text) { test.writeContent(relative, text); }
    // Builds scene-style JSON objects into the active scene (they get onCreate at once).
    std::vector<engine::SceneObject*> build(const std::string& json) {
        return host.buildObjects(engine::Json::parse(json), "test");
    }

    TestHost test;
    engine::Host& host;
};

}  // namespace testing_support
