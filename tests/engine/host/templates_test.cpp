/*
 * Puts one component type through template loading, cloning, saving and scene loading. Its
 * serialised fields cover references, a list, a nested record, an enum, a rotation, a vector and a
 * string. The fixture registers the type and writes two small templates before a test runs; the
 * test then loads, clones or instantiates them through the host. Loading turns path strings into
 * references, cloning redirects those that point inside the copied tree, and saving has to give
 * back the same JSON. Broken input is expected to log errors and still yield whatever part is
 * usable.
 */
#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "engine/host/template_io.h"
#include "support/test_host.h"

using namespace engine;

namespace {

enum class Mood { Calm = 0, Angry = 1 };

struct Stats {
    ENGINE_RECORD(Stats);
    float speed = 1.f;
    std::vector<int> marks;
    static void describe(RecordBuilder<Stats>& t) {
        SERIALIZED(speed);
        SERIALIZED(marks);
    }
};

class Linker : public Component {
    ENGINE_COMPONENT(Linker, Component)
public:
    Ref<SceneObject> _Target;
    Ref<Node> _Anchor;
    Ref<Linker> _Peer;
    std::vector<Ref<Node>> _List;
    TemplateRef _Spawn;
    Stats _Stats;
    Mood _Mood = Mood::Calm;
    Quat _Turn{kIdentityRotation};
    Vec3 _Offset{0.f};
    std::string _Label;
    int runtimeOnly = 7;  // not serialised: a clone starts from the default
    // The listed member names are also the JSON keys, underscore included, so renaming a field
    // here breaks the templates below.
    static void describe(TypeBuilder<Self>& t) {
        SERIALIZED(_Target);
        SERIALIZED(_Anchor);
        SERIALIZED(_Peer);
        SERIALIZED(_List);
        SERIALIZED(_Spawn);
        SERIALIZED(_Stats);
        SERIALIZED(_Mood);
        SERIALIZED(_Turn);
        SERIALIZED(_Offset);
        SERIALIZED(_Label);
    }
};

// Paths start below the object that owns the component: "Model/Wheel" is a grandchild of Car and
// "." is Car itself. Wheel is inactive, so the reference to it also shows that inactive objects
// can be found.
const char* kCarTemplate = R"({
  "name": "Car", "tag": "Car", "position": [0, 0, 5],
  "components": [{"type": "Linker", "_Target": "Model/Wheel", "_Anchor": "Model", "_Peer": ".",
                  "_List": ["Model", "Model/Wheel"], "_Spawn": "Bits/Spark",
                  "_Stats": {"speed": 4.5, "marks": [1, 2]}, "_Mood": 1, "_Turn": [0, 90, 0],
                  "_Offset": [0, 18, -22], "_Label": "first"}],
  "children": [
    {"name": "Model", "scale": [2, 2, 2], "children": [{"name": "Wheel", "position": [1, 0, 0], "active": false}]}
  ]
})";

struct TemplatesTest : ::testing::Test {
    void SetUp() override {
        // Has to come before any load, because the loader finds the type by the string "Linker"
        // and logs an unknown component otherwise.
        registerComponent<Linker>();
        t.writeContent("Cars/Car.json", kCarTemplate);
        t.writeContent("Bits/Spark.json", R"({"name": "Spark"})");
    }
    testing_support::TestHost t;
};

TEST_F(TemplatesTest, LoadingResolvesPathsRecordsAndValues) {
    LogCapture log;
    SceneObject* proto = t.host.resources().loadTemplate("Cars/Car");
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(log.errors().empty());
    auto* l = proto->getComponent<Linker>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->_Target->name(), "Wheel");
    EXPECT_EQ(&l->_Anchor->object(), &proto->node().child(0)->object());
    EXPECT_EQ(l->_Peer.get(), l);
    EXPECT_EQ(l->_List.size(), 2u);
    EXPECT_EQ(l->_Stats.speed, 4.5f);
    EXPECT_EQ(l->_Stats.marks, (std::vector<int>{1, 2}));
    EXPECT_EQ(l->_Mood, Mood::Angry);
    // The file gives Euler angles in degrees. The result is compared by the angle between the two
    // rotations, which leaves room for rounding.
    EXPECT_NEAR(angleBetween(l->_Turn, angleAxis(90, {0, 1, 0})), 0.f, 1e-3f);
    EXPECT_NE(l->_Spawn.get(), nullptr);
    EXPECT_FALSE(l->_Target->activeSelf());
}

TEST_F(TemplatesTest, CloningRemapsInnerReferencesAndKeepsOuterOnes) {
    SceneObject* outside = t.host.createObject("Outside");
    SceneObject* src = t.host.instantiate("Cars/Car", {0, 0, 0}, kIdentityRotation);
    ASSERT_NE(src, nullptr);
    auto* l = src->getComponent<Linker>();
    // Replaces the reference to the inner Wheel, so one clone has to handle both an outside target
    // and inside ones.
    l->_Target = Ref<SceneObject>(outside);
    l->runtimeOnly = 99;
    SceneObject* copy = t.host.clone(*src, {3, 0, 0}, kIdentityRotation);
    auto* lc = copy->getComponent<Linker>();
    EXPECT_EQ(lc->_Target.get(), outside) << "outside reference keeps its target";
    EXPECT_EQ(&lc->_Anchor->object(), &copy->node().child(0)->object()) << "inner reference points to the copy";
    EXPECT_EQ(lc->_Peer.get(), lc);
    EXPECT_EQ(&lc->_List[1]->object(), &copy->node().child(0)->child(0)->object());
    EXPECT_EQ(lc->runtimeOnly, 7);
    EXPECT_EQ(copy->node().position(), Vec3(3, 0, 0));
    // The copy sits at x = 3 and Model doubles its children's offsets, so Wheel's local x = 1
    // lands at 3 + 2 * 1 = 5.
    EXPECT_EQ(copy->node().child(0)->child(0)->position(), Vec3(5, 0, 0));
}

TEST_F(TemplatesTest, CloneAsChildKeepsTheTemplatesLocalPlacement) {
    SceneObject* parent = t.host.createObject("Parent");
    parent->node().setPosition({0, 0, 100});
    // No position is passed here, so the template's own (0, 0, 5) becomes local to the parent at z
    // = 100, giving 105 in the world.
    SceneObject* c = t.host.clone(*t.host.resources().loadTemplate("Cars/Car"), parent->node());
    EXPECT_EQ(c->node().localPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(c->node().position(), Vec3(0, 0, 105));
}

TEST_F(TemplatesTest, SaveLoadSaveRoundTripsExactly) {
    SceneObject* proto = t.host.resources().loadTemplate("Cars/Car");
    Json first = saveTree(*proto);
    t.writeContent("Cars/Saved.json", first.dump(2));
    SceneObject* again = t.host.resources().loadTemplate("Cars/Saved");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(saveTree(*again), first);
    // A live clone must save the same JSON as well, so cloning may neither drop a serialised field
    // nor alter the object's name.
    SceneObject* live = t.host.clone(*again);
    EXPECT_EQ(saveTree(*live), first);
}

TEST_F(TemplatesTest, BrokenTemplatesReportFileAndPathAndNeverCrash) {
    t.writeContent("Bad/Unknown.json", R"({"name": "Root", "children": [{"name": "Kid",
        "components": [{"type": "NoSuchThing"}, {"type": "Linker", "_Nope": 1, "_Anchor": "Missing/Node", "_Mood": "Furious"}]}]})");
    LogCapture log;
    SceneObject* proto = t.host.resources().loadTemplate("Bad/Unknown");
    ASSERT_NE(proto, nullptr) << "the usable part still loads";
    auto errors = log.errors();
    // One error for each mistake: the component type, the field name, the path and the enum text.
    // Loading therefore has to carry on after each of them.
    ASSERT_EQ(errors.size(), 4u);
    for (auto& e : errors) EXPECT_NE(e.find("Bad/Unknown.json: Root/Kid"), std::string::npos) << e;
    EXPECT_TRUE(log.contains("unknown component 'NoSuchThing'"));
    EXPECT_TRUE(log.contains("unknown field '_Nope'"));
    EXPECT_TRUE(log.contains("'Missing/Node' does not resolve"));
    EXPECT_TRUE(log.contains("Linker._Mood: expected an enumeration value"));

    t.writeContent("Bad/NotJson.json", "{ nope");
    EXPECT_EQ(t.host.resources().loadTemplate("Bad/NotJson"), nullptr);
    EXPECT_EQ(t.host.resources().loadTemplate("Bad/Absent"), nullptr);
    EXPECT_EQ(t.host.resources().loadTemplate("../../etc/passwd"), nullptr);
    // A template that fails to load comes out of instantiate as null, not as an empty object.
    EXPECT_EQ(t.host.instantiate("Bad/Absent", {}, kIdentityRotation), nullptr);
}

TEST_F(TemplatesTest, InstancesInAFileTakeOverridesAndExtraChildren) {
    // loadScene gets just "Garage" and finds this file in the Scenes folder. The override writes
    // its path as "Red/Model", starting with the object's new name, unlike the paths inside the
    // template.
    t.writeContent("Scenes/Garage.json", R"({"objects": [
        {"template": "Cars/Car", "name": "Red", "position": [9, 0, 0],
         "components": [{"type": "Linker", "_Label": "override", "_Target": "Red/Model"}],
         "children": [{"name": "Flag"}]}]})");
    LogCapture log;
    ASSERT_TRUE(t.host.loadScene("Garage"));
    EXPECT_TRUE(log.errors().empty());
    SceneObject* red = t.host.find("Red");
    ASSERT_NE(red, nullptr);
    auto* l = red->getComponent<Linker>();
    EXPECT_EQ(l->_Label, "override");
    EXPECT_EQ(l->_Target->name(), "Model");
    EXPECT_EQ(l->_Stats.speed, 4.5f) << "unlisted fields keep the template's value";
    EXPECT_EQ(red->node().position(), Vec3(9, 0, 0));
    EXPECT_NE(red->node().find("Flag"), nullptr);
}

}  // namespace
