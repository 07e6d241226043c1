#pragma once
// A host with the media systems installed and a fresh pointer, for the media tests.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/media/media.h"
#include "support/test_host.h"

namespace media_testing {

// Counts calls of its operations; handlers and clip events target it.
class Clicker : public engine::Component {
    ENGINE_COMPONENT(Clicker, engine::Component)
public:
    int hits = 0;
    int starts = 0;
    static void describe(engine::TypeBuilder<Self>& t) {
        OPERATION(Hit);
        OPERATION(Start);
    }
    void Hit() { ++hits; }
    void Start() { ++starts; }
};

struct MediaTest : ::testing::Test {
    MediaTest() {
        engine::registerMediaComponents();
        engine::registerComponent<Clicker>();
        engine::installMedia(t.host);
        engine::pointer() = engine::PointerState{};
        engine::safeMargins() = engine::SafeMargins{};
        engine::random::seed(1234);
    }
    // Builds scene objects from a JSON list; returns the first root.
    engine::SceneObject* build(const std::string& json, const std::string& file = "test-scene.json") {
        auto roots = t.host.buildObjects(engine::Json::parse(json), file);
        return roots.empty() ? nullptr : roots.front();
    }
    testing_support::TestHost t;
};

}  // namespace media_testing
