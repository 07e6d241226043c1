#pragma once
// A host for game tests: media and physics systems installed and every engine and game
// component registered, on a private content folder (or the project's content on request).
#include <string>

#include "engine/core/host.h"
#include "game/foundation/game_components.h"
#include "support/test_host.h"

#if __has_include("engine/media/media.h")
#include "engine/media/media.h"
#define GAME_HOST_HAS_MEDIA 1
#endif
#if __has_include("engine/physics/physics.h") && !defined(GAME_HOST_WITHOUT_PHYSICS)
#include "engine/physics/physics.h"
#define GAME_HOST_HAS_PHYSICS 1
#endif

namespace testing_support {

// Registers every component class once per test program.
inline void registerEverythingOnce() {
    static const bool done = [] {
#ifdef GAME_HOST_HAS_MEDIA
        engine::registerMediaComponents();
#endif
#ifdef GAME_HOST_HAS_PHYSICS
        engine::registerPhysicsComponents();
#endif
        registerGameComponents();
        return true;
    }();
    (void)done;
}

struct GameHost {
    // projectContent: use the project's content folder instead of an empty private one.
    explicit GameHost(bool projectContent = false) : test((registerEverythingOnce(), projectContent)), host(test.host) {
#ifdef GAME_HOST_HAS_PHYSICS
        host.addSystem<engine::PhysicsSystem>();
#endif
#ifdef GAME_HOST_HAS_MEDIA
        engine::installMedia(host);
#endif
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
