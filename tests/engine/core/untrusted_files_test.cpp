/*
 * Loads bad, oversized or misplaced content and checks both what is logged and what still comes
 * out. Small builders at the top write JSON text, and Gauge is the component whose fields receive
 * the bad values. The table tests on templates and scenes give each case its own TestHost, write
 * the files, start a LogCapture and then load, so the captured lines belong to that load. The last
 * two tests call the path resolver and the capped reader directly, the layer below the loaders.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/fields.h"
#include "engine/core/untrusted.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "support/test_host.h"

using namespace engine;

namespace {

// One field for each kind of value the cases spoil: a ranged int, an unranged float, a vector, a
// ranged list and a string. The number and vector defaults are non-zero, so a field that was
// zeroed rather than left alone shows up in the checks.
class Gauge : public Component {
    ENGINE_COMPONENT(Gauge, Component)
public:
    int _Count = 3;
    float _Speed = 2.f;
    Vec3 _Offset{1.f};
    std::vector<float> _Marks;
    std::string _Label = "plain";
    static void describe(TypeBuilder<Self>& t) {
        // Both bounds belong to the range: 100 loads in the in-range test below.
        SERIALIZED_RANGE(_Count, 0, 100);
        SERIALIZED(_Speed);
        SERIALIZED(_Offset);
        // On a list the range applies to each element, so [1, 2, 30] is refused because of the 30.
        SERIALIZED_RANGE(_Marks, -10, 10);
        SERIALIZED(_Label);
    }
};

// nested(2, "1") gives [[1]]. The inner text is placed as it is, so a string must bring its own
// quotes.
std::string nested(int depth, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "[";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "]";
    return s;
}

// childChain(1) gives {"name": "C", "children": [{}]}. Each level opens an object and an array, so
// the JSON nests two deep per child.
std::string childChain(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "C", "children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// `count` children, each an instance of `templatePath` (or a plain object).
std::string children(int count, const std::string& templatePath = "") {
    // The root counts as an object too: children(20000) describes 20,001 objects, one more than
    // the cap allows.
    std::string s = R"({"name": "R", "children": [)";
    for (int i = 0; i < count; ++i)
        s += std::string(i ? "," : "") + (templatePath.empty() ? "{}" : R"({"template": ")" + templatePath + "\"}");
    return s + "]}";
}

// The fields follow a comma, so an empty string here would make malformed JSON.
std::string gauge(const std::string& fields) { return R"({"name": "G", "components": [{"type": "Gauge", )" + fields + "}]}"; }

}  // namespace

// Each bad template gives errors naming the file and what is wrong, never a crash; a field with a
// bad value keeps its default.
TEST(UntrustedFilesTest, BadTemplatesAreReportedAndFallBack) {
    // The template text names the component by its type, so the type has to be registered before
    // the load.
    registerComponent<Gauge>();
    struct Case {
        const char* name;
        std::string text;
        bool loads;           // the prototype is still built
        const char* logged;   // fragment of an error line
        int levels = 0;       // templates Bad/L1..L<levels> of ten instances of the one below
    } cases[] = {
        {"a number as the name", R"({"name": 5})", true, "\"name\" must be a string"},
        {"an array as a child's name", R"({"name": "R", "children": [{"name": ["x"]}]})", true, "\"name\" must be a string"},
        {"a number as a template path", R"({"template": 5})", false, "template '' is missing"},
        {"a field nested a hundred thousand deep", gauge(R"("_Label": )" + nested(100000, "1")), false, "nested deeper than 64"},
        {"a chain of 100,000 children", childChain(100000), false, "nested deeper than 64"},
        {"a count out of range", gauge(R"("_Count": -1000000)"), true, "out of range; allowed: 0 to 100"},
        {"INT_MAX for a ranged count", gauge(R"("_Count": 2147483647)"), true, "out of range"},
        {"a float too big for the field", gauge(R"("_Speed": 1e300)"), true, "a finite number that fits"},
        {"a whole number too big for an int", gauge(R"("_Count": 1e300)"), true, "out of range"},
        {"a vector with a huge element", gauge(R"("_Offset": [0, 1e300, 0])"), true, "finite numbers"},
        {"a ranged list element out of range", gauge(R"("_Marks": [1, 2, 30])"), true, "out of range; allowed: -10 to 10"},
        {"a list of a million elements", gauge(R"("_Marks": [)" + [] {
             // One element without a comma and 999,999 with one make a million. Zero lies inside
             // the range of _Marks, so only the length is at fault.
             std::string s = "0";
             for (int i = 1; i < 1000000; ++i) s += ",0";
             return s;
         }() + "]"), true, "at most 4096"},
        {"a huge unknown field name", gauge("\"" + std::string(100000, 'k') + "\": 1"), true, "unknown field 'kkkk"},
        {"a wrong type reported in a short excerpt", gauge(R"("_Label": )" + nested(40, "\"" + std::string(5000, 'x') + "\"")), true,
         "expected a string, got [[[["},
        {"20,001 objects", children(20000), false, "more than 20000 objects once its templates are expanded"},
        {"ten instances of templates that nest ten instances four deep", children(10, "Bad/L4"), false,
         "more than 20000 objects once its templates are expanded", 4},
    };
    for (const Case& c : cases) {
        // Each case writes the same path, Bad/T. A new host keeps a prototype loaded for an
        // earlier case from being handed out again.
        testing_support::TestHost t;
        t.writeContent("Bad/T.json", c.text);
        t.writeContent("Bad/L0.json", "{}");
        // Each level holds ten of the one below plus its own root: L0 is 1 object, L1 is 11, L2 is
        // 111, L3 is 1,111 and L4 is 11,111. The case that instances L4 ten times therefore
        // expands to 111,111 objects from a handful of tiny files.
        for (int level = 1; level <= c.levels; ++level)
            t.writeContent("Bad/L" + std::to_string(level) + ".json", children(10, "Bad/L" + std::to_string(level - 1)));
        LogCapture log;
        SceneObject* proto = t.host.resources().loadTemplate("Bad/T");
        EXPECT_EQ(proto != nullptr, c.loads) << c.name;
        EXPECT_EQ(log.errors().size(), 1u) << c.name << ": one error";
        std::string errors;
        for (auto& e : log.errors()) {
            errors += e + "\n";
            // The file named is the one that was asked for, also in the case where the objects
            // come from the L files it instances.
            EXPECT_NE(e.find("T.json"), std::string::npos) << c.name << ": the file is named in " << e;
            // Two cases carry a 100,000-letter field name and a 5,000-letter string; quoting
            // either in full would break this limit.
            EXPECT_LT(e.size(), 400u) << c.name << ": a short line";
        }
        EXPECT_NE(errors.find(c.logged), std::string::npos) << c.name << "\n" << errors;
        // A refused template has no prototype, and some cases have no Gauge at all; both skip the
        // field checks.
        if (Gauge* g = proto ? proto->getComponent<Gauge>() : nullptr) {
            // All four fields are checked in every case, so a bad value must leave its neighbours
            // alone as well.
            EXPECT_EQ(g->_Count, 3) << c.name;
            EXPECT_EQ(g->_Speed, 2.f) << c.name;
            // The vector is taken whole or not at all: [0, 1e300, 0] must not leave zeros in its
            // two good elements.
            EXPECT_EQ(g->_Offset, Vec3(1.f)) << c.name;
            // The same goes for a list: the good 1 and 2 ahead of the bad 30 are not kept.
            EXPECT_TRUE(g->_Marks.empty()) << c.name;
        }
    }
}

TEST(UntrustedFilesTest, InRangeValuesLoadAsWritten) {
    registerComponent<Gauge>();
    testing_support::TestHost t;
    // 100, -10 and 10 sit exactly on their bounds, which guards against a range check that shuts
    // out its own ends. The other values are exact in a float, so they can be compared with ==.
    t.writeContent("Good/T.json", gauge(R"("_Count": 100, "_Speed": -3.5, "_Marks": [-10, 10], "_Offset": [1, 2, 3])"));
    LogCapture log;
    SceneObject* proto = t.host.resources().loadTemplate("Good/T");
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(log.errors().empty());
    Gauge* g = proto->getComponent<Gauge>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->_Count, 100);
    EXPECT_EQ(g->_Speed, -3.5f);
    EXPECT_EQ(g->_Marks, (std::vector<float>{-10, 10}));
    EXPECT_EQ(g->_Offset, Vec3(1, 2, 3));
}

// A scene's fixed step outside what the loop can run is refused; the scene still loads.
TEST(UntrustedFilesTest, AnUnusableFixedStepIsRefusedAndTheOldOneKept) {
    // Too small, too large, zero, negative and not a number. With a step of 1e-30 the 0.1 s frame
    // below would need about 1e29 steps.
    for (const char* step : {"1e-30", "1e30", "0", "-1", "\"fast\""}) {
        testing_support::TestHost t;
        t.writeContent("Scenes/S.json", std::string(R"({"fixedDeltaTime": )") + step + R"(, "objects": [{"name": "A"}]})");
        LogCapture log;
        ASSERT_TRUE(t.host.loadScene("S")) << step;
        // Nothing has set a step on this new host, so 0.02 is the value it started with.
        EXPECT_EQ(t.host.time().fixedDeltaTime(), 0.02f) << step;
        EXPECT_TRUE(log.contains("fixedDeltaTime")) << step;
        EXPECT_NE(t.host.find("A"), nullptr) << step;
        t.host.runFrame(0.1f);  // returns: no endless fixed steps
    }
    testing_support::TestHost t;
    // A usable step is taken, so the refusals above are not just the key being ignored.
    t.writeContent("Scenes/S.json", R"({"fixedDeltaTime": 0.01, "objects": []})");
    ASSERT_TRUE(t.host.loadScene("S"));
    EXPECT_EQ(t.host.time().fixedDeltaTime(), 0.01f);
}

// A scene that would hold more objects than the cap once its templates are expanded loads none of
// them, with one error naming the file; an empty scene is warned of.
TEST(UntrustedFilesTest, AnOversizedSceneLoadsNothingWithOneErrorAndAnEmptyOneIsWarnedOf) {
    struct Case {
        const char* name;
        std::string objects;
        const char* error;
    } cases[] = {
        {"20,001 roots", [] {
             // One root and 20,000 more are 20,001, the smallest number over the cap.
             std::string s = "{}";
             for (int i = 1; i < 20001; ++i) s += ",{}";
             return s;
         }(), "S.json: more than 20000 objects once its templates are expanded"},
        {"three instances of a template of 10,000", R"({"template": "Big"}, {"template": "Big"}, {"template": "Big"})",
         "S.json: more than 20000 objects once its templates are expanded"},
        {"nothing at all", "", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::TestHost t;
        // 9,999 children and their root make 10,000 objects. Two instances would only reach the
        // cap of 20,000; the third goes over it.
        t.writeContent("Big.json", children(9999));
        t.writeContent("Scenes/S.json", R"({"objects": [)" + c.objects + "]}");
        LogCapture log;
        // Going over the cap does not fail the load: the scene becomes the active one, only
        // without objects.
        ASSERT_TRUE(t.host.loadScene("S")) << c.name;
        EXPECT_TRUE(t.host.activeScene().roots().empty()) << c.name;
        // A null error marks the case that may warn but must log no error.
        EXPECT_EQ(log.errors().size(), c.error ? 1u : 0u) << c.name;
        if (c.error) {
            // The size check above does not stop the test, so this one guards the access to the
            // first error.
            ASSERT_FALSE(log.errors().empty());
            EXPECT_NE(log.errors()[0].find(c.error), std::string::npos) << log.errors()[0];
        }
        // Holds for the oversized scenes too, since they end up just as empty.
        EXPECT_TRUE(log.contains("S.json has no objects; the scene is empty")) << c.name;
    }
}

// Every content file is found through one resolver, which keeps reads inside the folder.
TEST(UntrustedFilesTest, PathsAndLinksOutOfTheContentFolderAreRefused) {
    testing_support::TestHost t;
    std::string outside = testing_support::makeTempDir("outside");
    testing_support::writeFile(outside + "/secret.json", R"({"name": "Secret"})");
    t.writeContent("Inside/Real.json", R"({"name": "Real"})");
    namespace fs = std::filesystem;
    // A file link leading out, a directory link leading out and a link that stays inside. The
    // resolver has to judge where a link ends, not refuse links as such.
    fs::create_symlink(outside + "/secret.json", t.content + "/Inside/Leak.json");
    fs::create_symlink(outside, t.content + "/LinkedDir");
    fs::create_symlink(t.content + "/Inside/Real.json", t.content + "/Inside/Alias.json");
    const std::string& dir = t.content;
    struct Case {
        std::string path;
        bool found;
        const char* why;
    } cases[] = {
        {"Inside/Real", true, ""},
        {"Inside/Alias", true, ""},  // a link that stays inside is fine
        {"Inside/Leak", false, "leads outside"},
        {"LinkedDir/secret", false, "leads outside"},
        {"../" + fs::path(outside).filename().string() + "/secret", false, "climbs out"},
        {outside + "/secret.json", false, "absolute"},
        {"", false, "empty"},
        {"Inside/Nothing", false, "no file"},
    };
    for (const Case& c : cases) {
        std::string why;
        // The paths mostly come without an ending; with .json in the list, Inside/Real finds
        // Inside/Real.json.
        std::string file = resolveContentPath(dir, c.path, {".json", ""}, &why);
        // An empty result means refused or not found, and the reason is then in why.
        EXPECT_EQ(!file.empty(), c.found) << c.path;
        if (!c.found) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
        }
    }
    LogCapture log;
    // The same refusals seen through the loaders: a template behind a file link and a text behind
    // a directory link.
    EXPECT_EQ(t.host.resources().loadTemplate("Inside/Leak"), nullptr);
    EXPECT_FALSE(t.host.resources().loadText("LinkedDir/secret"));
}

TEST(UntrustedFilesTest, FilesBeyondTheirCapAreRefusedByName) {
    std::string dir = testing_support::makeTempDir("caps");
    testing_support::writeFile(dir + "/big.json", std::string(2000, ' '));
    std::string text, error;
    // The file is twice the cap. It is refused as a whole, so text stays empty instead of holding
    // the first 1,000 bytes.
    EXPECT_FALSE(readFileCapped(dir + "/big.json", 1000, text, error));
    EXPECT_NE(error.find("big.json"), std::string::npos) << error;
    EXPECT_TRUE(text.empty());
    // A file of exactly the cap still fits.
    EXPECT_TRUE(readFileCapped(dir + "/big.json", 2000, text, error));
    EXPECT_EQ(text.size(), 2000u);
    // Reading /dev/zero never reaches an end, so a reader that waited for one would hang here.
    EXPECT_FALSE(readFileCapped("/dev/zero", 1000, text, error)) << "a device is no file";
    EXPECT_FALSE(readFileCapped(dir + "/absent.json", 1000, text, error));
    // This is the system's own wording for a file that does not exist.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}
