#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "game/foundation/SingletonMono.h"
#include "game/services/AdsManager.h"
#include "support/game_host.h"

namespace {
// A plain scene singleton for the lookup rules.
class PlainSingleton : public SingletonMono<PlainSingleton> {
    ENGINE_COMPONENT(PlainSingleton, engine::Component)
};
void registerPlainOnce() {
    static const bool done = (engine::registerComponent<PlainSingleton>(), true);
    (void)done;
}
}  // namespace

// No service anywhere: the template under "Managers/" is cloned once, named and kept across
// scenes; the same instance comes back, also after a scene change.
TEST(SingletonMonoDontDestroy, FirstUseClonesTheServiceTemplateOnce) {
    // A private content folder with the game's own service template and an empty scene, so that
    // the test never writes into the project's content.
    testing_support::GameHost g;
    std::ifstream shipped(engine::defaultContentDir() + "/Managers/AdsManager.json");
    std::stringstream text;
    text << shipped.rdbuf();
    ASSERT_FALSE(text.str().empty());
    g.writeContent("Managers/AdsManager.json", text.str());
    g.writeContent("Scenes/Empty.json", R"({"objects": []})");
    AdsManager* ads = AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->object().name(), "(singleton) AdsManager");
    EXPECT_EQ(AdsManager::Instance(), ads);
    ASSERT_TRUE(g.host.loadScene("Empty"));
    EXPECT_EQ(AdsManager::Instance(), ads);
    EXPECT_EQ(g.host.findAll<AdsManager>().size(), 1u);
    EXPECT_EQ(ads->GetClassName(), "");
}

// A service already placed in the scene is found and keeps its name; once destroyed the service
// is gone for the rest of the run, even with its template at hand.
TEST(SingletonMonoDontDestroy, APlacedServiceIsFoundAndADestroyedOneStaysGone) {
    testing_support::GameHost g(true);
    g.build(R"([{"name": "Ads", "components": [{"type": "AdsManager"}]}])");
    AdsManager* placed = g.host.find("Ads")->getComponent<AdsManager>();
    EXPECT_EQ(AdsManager::Instance(), placed);
    EXPECT_EQ(placed->object().name(), "Ads");
    g.host.destroyImmediate(&placed->object());
    EXPECT_EQ(AdsManager::Instance(), nullptr);
    g.host.runFrame(0.02f);
    EXPECT_EQ(AdsManager::Instance(), nullptr);
    EXPECT_TRUE(g.host.findAll<AdsManager>().empty());
}

// Without its template the lookup yields null and the caller copes.
TEST(SingletonMonoDontDestroy, AMissingTemplateGivesNull) {
    testing_support::GameHost g;
    EXPECT_EQ(AdsManager::Instance(), nullptr);
}

// The plain variant: a duplicate removes its own object; with none left a bare one is made.
TEST(SingletonMono, DuplicatesRemoveThemselvesAndABareOneIsMadeOnDemand) {
    registerPlainOnce();
    testing_support::GameHost g;
    g.build(R"([{"name": "First", "components": [{"type": "PlainSingleton"}]},
                {"name": "Second", "components": [{"type": "PlainSingleton"}]}])");
    EXPECT_EQ(g.host.find("Second"), nullptr);
    PlainSingleton* first = g.host.find("First")->getComponent<PlainSingleton>();
    EXPECT_EQ(PlainSingleton::Instance(), first);
    EXPECT_FALSE(PlainSingleton::IsNull());
    g.host.destroyImmediate(&first->object());
    EXPECT_TRUE(PlainSingleton::IsNull());
    PlainSingleton* bare = PlainSingleton::Instance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->object().name(), "PlainSingleton");
}
