// Loading ahead: a scene and its templates prepared a slice at a time over frames, then loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "support/test_host.h"

using namespace engine;

namespace {
std::vector<std::string> g_events;

// Records create, start and destroy, so an empty list proves that prepared objects ran none of
// these hooks.
class AheadProbe : public Component {
    ENGINE_COMPONENT(AheadProbe, Component)
public:
    std::string label = "p";
    static void describe(TypeBuilder<Self>& t) { SERIALIZED(label); }

protected:
    void onCreate() override { g_events.push_back(label + ":create"); }
    void start() override { g_events.push_back(label + ":start"); }
    void onDestroy() override { g_events.push_back(label + ":destroy"); }
};

// Names a template it may clone while playing.
class AheadSpawner : public Component {
    ENGINE_COMPONENT(AheadSpawner, Component)
public:
    TemplateRef _Shot;
    static void describe(TypeBuilder<Self>& t) { SERIALIZED(_Shot); }
};

// Bits/Spark is used as an instance, while Bits/Every is only named in a field. Preparing the
// scene must load the first and leave the second alone.
const char* kScene = R"({"objects": [
    {"name": "Fresh", "components": [{"type": "AheadProbe", "label": "fresh"}, {"type": "AheadSpawner", "_Shot": "Bits/Every"}], "children": [
        {"template": "Bits/Spark", "name": "Spark"}]},
    {"name": "Second"}]})";

struct LoadAheadTest : ::testing::Test {
    void SetUp() override {
        registerComponent<AheadProbe>();
        registerComponent<AheadSpawner>();
        g_events.clear();
        t.writeContent("Bits/Spark.json", R"({"name": "Spark", "components": [{"type": "AheadProbe", "label": "spark"}]})");
        t.writeContent("Scenes/Next.json", kScene);
        // Stands for the scene being played, which must stay until a load has succeeded.
        t.host.createObject("Old");
    }
    // Frames until `name` is built ahead; false when it takes more than `limit`.
    bool prepare(const std::string& name, int limit = 20) {
        t.host.prepareScene(name);
        // The host does its preparing during frames, so the wait has to run them. The limit keeps
        // a preparation that never finishes from hanging the test.
        for (int i = 0; i < limit && t.host.preparingScene(name); ++i) t.host.runFrame(0.02f);
        return !t.host.preparingScene(name);
    }
    testing_support::TestHost t;
};
}  // namespace

TEST_F(LoadAheadTest, APreparedSceneStaysUnseenUntilItsLoadWhichSwitchesToTheSameObjectsOnTheNextFrame) {
    ASSERT_TRUE(prepare("Next"));
    const std::vector<SceneObject*>* roots = t.host.preparedScene("Next");
    ASSERT_NE(roots, nullptr);
    ASSERT_EQ(roots->size(), 2u);
    // Taken now because the load uses up the prepared scene, after which the host no longer gives
    // out this list.
    SceneObject* fresh = (*roots)[0];
    EXPECT_FALSE(fresh->activeInHierarchy());
    EXPECT_EQ(t.host.find("Fresh"), nullptr) << "no lookup sees it";
    EXPECT_EQ(t.host.findFirst<AheadProbe>(), nullptr);
    EXPECT_TRUE(g_events.empty()) << "no component code ran";
    EXPECT_NE(t.host.find("Old"), nullptr);
    EXPECT_TRUE(t.host.resources().templateLoaded("Bits/Spark"));
    EXPECT_FALSE(t.host.resources().templateLoaded("Bits/Every")) << "a scene's fields may name every level's road";

    // As with a scene that was not prepared, the switch happens in the next frame, not inside this
    // call.
    auto load = t.host.loadSceneAsync("Next");
    EXPECT_FALSE(load->done);
    t.host.runFrame(0.02f);
    ASSERT_TRUE(load->done);
    EXPECT_FALSE(load->failed);
    EXPECT_EQ(t.host.activeScene().name(), "Next");
    // Compares pointers: an equal object built again from the file would not pass.
    EXPECT_EQ(t.host.find("Fresh"), fresh) << "the prepared objects, not a second build";
    EXPECT_EQ(t.host.find("Old"), nullptr);
    EXPECT_NE(fresh->node().find("Spark"), nullptr);
    // All create hooks run before the first start, and a parent comes before its child.
    EXPECT_EQ(g_events, (std::vector<std::string>{"fresh:create", "spark:create", "fresh:start", "spark:start"}));
    EXPECT_EQ(t.host.preparedScene("Next"), nullptr) << "used up";
}

TEST_F(LoadAheadTest, WorkIsDoneOneSliceAtATimeWithTheTemplatesAFileNamesFirst) {
    t.writeContent("Bits/Holder.json", R"({"name": "Holder", "children": [{"template": "Bits/Spark"}]})");
    Resources& r = t.host.resources();
    r.prepareTemplate("Bits/Holder");
    r.prepareTemplate("Bits/Holder");  // once is enough
    // A zero budget still does one slice per call: read Holder, read Spark, build Spark, build Holder.
    r.prepareFor(0);
    // Only Holder's file has been read so far. Its build has to wait for Spark, which the reading
    // put in the queue.
    EXPECT_TRUE(r.preparingTemplate("Bits/Holder"));
    EXPECT_TRUE(r.preparingTemplate("Bits/Spark")) << "named by Holder";
    r.prepareFor(0);
    // Second and third slice: Spark is read, then built. Holder is still open because it is built
    // last.
    r.prepareFor(0);
    EXPECT_FALSE(r.preparingTemplate("Bits/Spark"));
    EXPECT_TRUE(r.templateLoaded("Bits/Spark"));
    EXPECT_FALSE(r.templateLoaded("Bits/Holder"));
    // The return value tells whether work is left. This fourth call builds Holder and so already
    // returns false.
    EXPECT_FALSE(r.prepareFor(0)) << "nothing left";
    EXPECT_TRUE(r.templateLoaded("Bits/Holder"));

    // Loaded ahead means no file is read when it is asked for.
    std::filesystem::remove(t.content + "/Bits/Holder.json");
    SceneObject* holder = r.loadTemplate("Bits/Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->node().child(0)->object().name(), "Spark");

    // Read but not built yet: asked for, it is built from what was read.
    t.writeContent("Bits/Half.json", R"({"name": "Half"})");
    r.prepareTemplate("Bits/Half");
    // One slice reads the file and leaves the build in the queue.
    r.prepareFor(0);
    std::filesystem::remove(t.content + "/Bits/Half.json");
    ASSERT_NE(r.loadTemplate("Bits/Half"), nullptr);
    EXPECT_FALSE(r.prepareFor(0)) << "its queued build finds it loaded";

    // What a prepared template's components name in fields, they may clone while playing.
    t.writeContent("Bits/Launcher.json", R"({"name": "Launcher", "components": [{"type": "AheadSpawner", "_Shot": "Bits/Shot"}]})");
    t.writeContent("Bits/Shot.json", R"({"name": "Shot"})");
    r.prepareTemplate("Bits/Launcher");
    // Each call does at least one slice even with a zero budget, so the loop comes to an end.
    while (r.prepareFor(0)) {
    }
    // Shot is named only in a field of Launcher. For a template that is enough to prepare it,
    // unlike for a scene, where such names are left alone.
    EXPECT_TRUE(r.templateLoaded("Bits/Shot"));
}

// Bad content met while loading ahead: the load reports it and falls back exactly as a load
// without preparing does, with the same lines logged once.
TEST_F(LoadAheadTest, BadContentIsReportedByTheLoadAsWithoutPreparing) {
    struct Case {
        const char* what;
        const char* scene;  // nullptr: no scene file
        bool loads;
        const char* error;
    } cases[] = {
        {"a missing scene", nullptr, false, "scene: no scene named \"Bad\""},
        {"malformed JSON", R"({"objects": [)", false, "Bad.json: "},
        {"not a scene", R"([{"name": "Fresh"}])", false, "is not a scene file"},
        {"a missing template", R"({"objects": [{"template": "Bits/Nothing", "name": "Ghost"}, {"name": "Fine"}]})",
         true, "template 'Bits/Nothing' is missing"},
        {"a malformed template", R"({"objects": [{"template": "Bits/Broken"}, {"name": "Fine"}]})", true,
         "Bits/Broken.json: "},
        {"an unknown component", R"({"objects": [{"name": "Fine", "components": [{"type": "NoSuch"}]}]})", true,
         "unknown component 'NoSuch'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same content twice: loaded at once, and loaded after preparing it.
        testing_support::TestHost content;
        // Written for every case, though only the malformed template case refers to it.
        content.writeContent("Bits/Broken.json", R"({"name": )");
        if (c.scene) content.writeContent("Scenes/Bad.json", c.scene);
        // Index 0 holds the errors of the plain load, index 1 those of the prepared one.
        std::vector<std::string> errors[2];
        for (int prepared = 0; prepared < 2; ++prepared) {
            // A new host on the same folders, so the second run finds nothing the first one had
            // loaded.
            Host host(HostOptions{content.content, content.data});
            host.createObject("Old");
            // Starts before the preparing, so a line logged there and again by the load would make
            // the two lists differ.
            LogCapture log;
            if (prepared) {
                host.prepareScene("Bad");
                for (int i = 0; i < 10; ++i) host.runFrame(0.02f);
                EXPECT_FALSE(host.preparingScene("Bad"));
                // Only for scenes that cannot load. When the scene itself is sound, the lines
                // about its bad templates or components may come during preparing or during the
                // load.
                if (!c.loads) {
                    EXPECT_TRUE(log.errors().empty()) << "a bad scene file is the load's to report";
                }
            }
            auto load = host.loadSceneAsync("Bad");
            host.runFrame(0.02f);
            ASSERT_TRUE(load->done);
            EXPECT_EQ(load->failed, !c.loads);
            EXPECT_EQ(host.find("Old") != nullptr, !c.loads) << "a failed load keeps the scene";
            if (c.loads) {
                EXPECT_NE(host.find("Fine"), nullptr);
            }
            errors[prepared] = log.errors();
            EXPECT_TRUE(log.contains(c.error));
        }
        // Whole lists are compared, so the wording, the number and the order of the errors must
        // match.
        EXPECT_EQ(errors[1], errors[0]);
    }
}

TEST_F(LoadAheadTest, ASceneFileChangedAfterPreparingIsReadAgainAndADroppedOneRunsNothing) {
    ASSERT_TRUE(prepare("Next"));
    // Written after the preparing, so the objects built ahead no longer match the file.
    t.writeContent("Scenes/Next.json", R"({"objects": [{"name": "Rewritten"}]})");
    ASSERT_TRUE(t.host.loadScene("Next"));
    EXPECT_NE(t.host.find("Rewritten"), nullptr);
    EXPECT_EQ(t.host.find("Fresh"), nullptr);
    // No destroy event either: a component whose create hook never ran is dropped without one. The
    // rewritten scene has no components that could add events.
    EXPECT_TRUE(g_events.empty()) << "the stale objects were dropped unstarted";

    // Prepared anew from the rewritten file, so "Next" now holds Rewritten instead of Fresh.
    ASSERT_TRUE(prepare("Next"));
    t.writeContent("Scenes/Other.json", R"({"objects": [{"name": "Other"}]})");
    ASSERT_TRUE(prepare("Other")) << "preparing another scene drops the first";
    EXPECT_EQ(t.host.preparedScene("Next"), nullptr);
    // Nothing is prepared for Next any more, so this load builds it from its file.
    ASSERT_TRUE(t.host.loadScene("Next"));
    EXPECT_NE(t.host.find("Rewritten"), nullptr);
    EXPECT_NE(t.host.preparedScene("Other"), nullptr) << "loading another scene keeps a prepared one";
}
