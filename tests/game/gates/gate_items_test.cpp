/*
 * Builds a gate in a test host, lets it create, label or hide an item, and reads the result back
 * from the scene tree. The item and explosion templates are fields of the gameplay director, so a
 * scene needs a director before its gate can build an item. One fixture places a ready gate
 * template; the other writes a small item template whose shadow flags can be checked. Each table
 * case gets a scene of its own, because creating an item also changes the holder's scale, rotation
 * and children, which the next case would otherwise inherit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/maths.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/media/particles.h"
#include "engine/media/render.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/gates/BlockBreak.h"
#include "game/gates/GateController.h"
#include "game/gates/GateSign.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {
// The project's item and explosion templates on a director that builds no route, and one empty
// gate of the project's gate template.
struct GateScene {
    testing_support::GameHost g{true};
    GateController* gate = nullptr;
    GateScene() {
        // _InitCar is off, so this scene has no car. A test that needs one has to add it and set
        // _MainCar by hand, as the sign test does.
        g.build(R"([{"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true,
            "_InitCar": false, "_ItemFuel": "Items/Fuel", "_ItemHugeFuel": "Items/HugeFuel", "_ItemGear": "Items/Gear",
            "_ItemBlock": "Items/Block", "_ItemHeadAmour": "Items/HeadAmour", "_ItemSaw": "Items/Saw",
            "_ItemGrenade": "Items/GrenateLauncher", "_ItemFrontSaw": "Items/FrontSaw", "_ItemDrone": "Items/CombatDrone",
            "_ExplosionFx": "Effects/Explosion"}]}])");
        // Expected values further down depend on this placement: the explosion at (3, -2.5, 50),
        // the value label at (3, 1, 50) and the distances in the sign test, which are all measured
        // from z = 50.
        engine::SceneObject* o = g.host.instantiate("Gates/SingleGate", engine::Vec3(3, 0, 50), engine::kIdentityRotation);
        gate = o->getComponent<GateController>();
        // With the kind set to None the gate holds nothing until a test picks a kind. A kind
        // written here before the first step would be built by the start step, as the authored
        // gate shows.
        gate->_ObjectType = ObjectType::None;
    }
    engine::Node& group() const { return *gate->_ItemGroup; }
    // Gives the first child of the holder, or null for an empty holder. Callers check that there
    // is exactly one child first, so the first child is the new item and the pointer can be
    // dereferenced.
    engine::SceneObject* item() const { return group().child(0) ? &group().child(0)->object() : nullptr; }
};

float degreesBetween(const engine::Quat& a, const engine::Quat& b) { return engine::angleBetween(a, b); }
}  // namespace

// Every kind: the clone's name, the holder's scale and world rotation, and the working parts the
// display models lose.
TEST(GateItems, CreateItemBuildsEachKind) {
    // One expected result per kind. The two stripped flags work one way only: true demands that
    // the part is gone, while false checks nothing and does not promise that the template has the
    // part.
    struct Case {
        ObjectType type;
        const char* name;
        float scale;
        engine::Quat rotation;
        bool strippedCollider, strippedBody;
    };
    const engine::Quat none = engine::kIdentityRotation;
    const Case cases[] = {
        {ObjectType::Fuel, "Fuel", 1.25f, none, false, false},
        {ObjectType::HugeFuel, "HugeFuel", 1.f, none, false, false},
        {ObjectType::Gear, "Gear", 1.f, none, false, false},
        {ObjectType::Block, "Block", 1.f, none, false, false},
        {ObjectType::HeadAmour, "HeadAmour", 1.f, none, false, false},
        {ObjectType::Saw, "TheSaw", 1.f, engine::angleAxis(-40.f, {1, 0, 0}), false, false},
        {ObjectType::GrenateLauncher, "GrenateLauncher", 1.5f, engine::angleAxis(-90.f, {0, 1, 0}), true, false},
        {ObjectType::FrontSaw, "FrontSaw", 1.f, none, false, false},
        {ObjectType::CombatDrone, "CombatDrone", 1.5f, none, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Korvath::Vehicle::Utils::ToString(c.type));
        GateScene s;
        // The capture is opened after the scene is built, so the check for no errors at the end of
        // the case covers CreateItem and not the loading of the scene.
        engine::LogCapture log;
        s.gate->CreateItem(c.type, 35);
        EXPECT_EQ(s.gate->objectType(), c.type);
        EXPECT_FLOAT_EQ(s.gate->Value(), 35.f);
        ASSERT_EQ(s.group().childCount(), 1);
        EXPECT_EQ(s.item()->name(), c.name);
        EXPECT_EQ(s.group().localScale(), engine::Vec3(c.scale));
        // Rotations are compared by the angle between them, with a small tolerance, because a turn
        // such as -40 degrees about x goes through float maths and need not match component by
        // component.
        EXPECT_LT(degreesBetween(s.group().rotation(), c.rotation), 0.01f);
        if (c.strippedCollider) {
            EXPECT_EQ(s.item()->getComponent<engine::Collider>(), nullptr);
        }
        if (c.strippedBody) {
            EXPECT_EQ(s.item()->getComponent<engine::RigidBody>(), nullptr);
        }
        EXPECT_TRUE(log.errors().empty());
    }
    // None stands outside the table because it has no clone to inspect. The 5 passed in must not
    // be stored: Value() still reads 0 and the holder stays empty.
    GateScene s;
    s.gate->CreateItem(ObjectType::None, 5);
    EXPECT_EQ(s.group().childCount(), 0);
    EXPECT_FLOAT_EQ(s.gate->Value(), 0.f) << "None leaves the gate as it was";
}

// A gate placed with only its kind builds the item when it starts; a missing template is logged.
TEST(GateItems, AnAuthoredGateBuildsItsItemOnStartAndQueuesGear) {
    GateScene s;
    engine::SceneObject* o = s.g.host.instantiate("Gates/SingleGate", engine::Vec3(0, 0, 90), engine::kIdentityRotation);
    GateController* gear = o->getComponent<GateController>();
    // The kind has to be written before the first fixed step, since that step runs the gate's
    // start and builds the item from this field. CreateItem is not called for this gate.
    gear->_ObjectType = ObjectType::Gear;
    s.g.host.runFixedSteps(1);
    ASSERT_EQ(gear->_ItemGroup->childCount(), 1);
    EXPECT_EQ(gear->_ItemGroup->child(0)->object().name(), "Gear");
    auto& queue = GamePlayManager::_Instance->QueueUIRequest();
    // Two gates have started by now, the empty one of the fixture and the gear one. A size of 1
    // shows that the gate without a kind put nothing in the queue.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().get(), gear);

    // An empty reference takes the place of the saw template. CreateItem must then get through
    // without adding a child and log exactly one error, not one for each step it could not do.
    GamePlayManager::_Instance->_ItemSaw = engine::TemplateRef();
    engine::LogCapture log;
    s.gate->CreateItem(ObjectType::Saw, 0);
    EXPECT_EQ(s.group().childCount(), 0);
    EXPECT_EQ(log.errors().size(), 1u);
}

// What the sign over each kind of gate says, and that it shows only on the stretch of road ahead
// of the car: not on the horizon, not once the car has reached the gate, never for gear.
TEST(GateSigns, EachKindSaysWhatItDoesOnTheRoadAhead) {
    // A value of 0 asks for the kind's default, so fuel reads +40 and a block -30, while 25 and
    // -45 are shown as given with their sign. An empty text marks a kind whose sign must stay
    // hidden.
    struct Case {
        ObjectType type;
        float value;
        const char* text;
        bool icon;
    } cases[] = {{ObjectType::Fuel, 0, "+40", false},        {ObjectType::Fuel, 25, "+25", false},
                 {ObjectType::Block, 0, "-30", false},       {ObjectType::Block, -45, "-45", false},
                 {ObjectType::HugeFuel, -50, "-50", true},   {ObjectType::HeadAmour, 0, "ARMOUR", true},
                 {ObjectType::Saw, 0, "SIDE SAWS", true},    {ObjectType::FrontSaw, 0, "FRONT SAW", true},
                 {ObjectType::GrenateLauncher, 0, "LAUNCHER", true}, {ObjectType::CombatDrone, 0, "DRONE", true},
                 {ObjectType::Gear, 20, "", false},          {ObjectType::None, 0, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GateScene s;
        engine::SceneObject* car = s.g.host.createObject("Car");
        // The director placed no car, so a bare object with a CarBehavior is registered as the
        // main car. Moving it changes the distance to the gate that decides whether the sign
        // shows.
        GamePlayManager::_Instance->_MainCar = engine::Ref<CarBehavior>(car->addComponent<CarBehavior>());
        s.gate->_ObjectType = c.type;
        s.gate->_Value = c.value;
        s.gate->CreateItem(c.type, c.value);
        engine::Node* label = s.gate->node().find("Frame/Label");
        ASSERT_NE(label, nullptr);
        auto* sign = label->object().getComponent<GateSign>();
        ASSERT_NE(sign, nullptr);
        // Moves the car, runs one frame so that the sign can react, then reads the group's alpha.
        // A sign that is only partly faded in already counts as shown.
        auto shown = [&](float carZ) {
            car->node().setPosition(engine::Vec3(0, 0, carZ));
            s.g.host.runFrame(0.02f);
            return label->object().getComponent<engine::Group>()->alpha() > 0.f;
        };
        // True when the case expects a text. The trailing underscore is needed because signed is a
        // C++ keyword.
        const bool signed_ = *c.text != 0;
        EXPECT_EQ(shown(0), signed_) << "50 units ahead";
        EXPECT_FALSE(shown(-200)) << "250 units ahead: beyond the readable stretch";
        // The gate is at z = 50, so a car at 55 is 5 units past it. The earlier calls put it 50
        // and 250 units short.
        EXPECT_FALSE(shown(55)) << "the car has reached the gate";
        // Text and icon are read while the sign is hidden, after the last move. Hiding works
        // through the alpha and leaves the contents in place, so they can still be checked here.
        EXPECT_EQ(sign->_TxtSign->text(), c.text);
        EXPECT_EQ(!sign->_ImgIcon->sprite().empty(), c.icon);
    }
}

// A tank's explosion reads as one: a flash, a fireball, smoke and debris, all thrown upward from
// above the road whichever way the gate is turned, and the bang on the effects bus.
TEST(GateItems, ATanksExplosionGoesUpFromAboveTheRoadWithItsSound) {
    for (float yaw : {0.f, 180.f, 90.f}) {
        SCOPED_TRACE(yaw);
        GateScene s;
        // The gate is turned before the item is built and hidden, so an explosion that took over
        // the gate's yaw in the wrong way would tip its emitters away from the vertical.
        s.gate->node().setRotation(engine::angleAxis(yaw, {0, 1, 0}));
        s.gate->_ObjectType = ObjectType::HugeFuel;
        s.gate->CreateItem(ObjectType::HugeFuel, 0);
        s.gate->HideItem();
        engine::SceneObject* blast = s.g.host.find("ExplosionFx");
        ASSERT_NE(blast, nullptr);
        auto* bang = blast->getComponent<engine::AudioSource>();
        ASSERT_NE(bang, nullptr);
        // A missing clip turns into an empty name, so the test reports a mismatch instead of
        // dereferencing null.
        EXPECT_EQ(bang->clip() ? bang->clip()->name() : "", "Sounds/Explosion");
        EXPECT_EQ(bang->bus(), engine::AudioBus::Effects);
        int emitters = 0;
        for (int i = 0; i < blast->node().childCount(); ++i) {
            engine::Node* part = blast->node().child(i);
            if (!part->object().getComponent<engine::ParticleEffect>()) continue;
            ++emitters;
            EXPECT_GT(part->forward().y, 0.99f) << part->object().name() << " sprays upward";
            // The explosion's root is placed 2.5 units below the gate, at y = -2.5. To start above
            // 0.5 in world space, an emitter has to sit more than 3 units above that root.
            EXPECT_GT(part->position().y, 0.5f) << part->object().name() << " starts above the road";
        }
        // Children without a particle effect are skipped in the loop, so without this count an
        // explosion with no emitters at all would pass.
        EXPECT_GE(emitters, 4);
    }
}

// What passing takes away: the holder for most kinds; for a huge tank also an explosion 2.5
// units below; for a block only the whole block, while its pieces are released.
TEST(GateItems, HideItemPerKind) {
    for (ObjectType type : {ObjectType::Fuel, ObjectType::Gear, ObjectType::HugeFuel, ObjectType::CombatDrone, ObjectType::Block}) {
        SCOPED_TRACE(Korvath::Vehicle::Utils::ToString(type));
        GateScene s;
        s.gate->CreateItem(type, 0);
        s.g.host.runFixedSteps(1);
        s.gate->HideItem();
        engine::SceneObject* blast = s.g.host.find("ExplosionFx");
        if (type == ObjectType::HugeFuel) {
            ASSERT_NE(blast, nullptr);
            // The gate is at (3, 0, 50), and only y changes: 0 - 2.5 = -2.5. For the other kinds
            // the lookup by name has to return null.
            EXPECT_EQ(blast->node().position(), engine::Vec3(3, -2.5f, 50));
        } else {
            EXPECT_EQ(blast, nullptr);
        }
        if (type != ObjectType::Block) {
            EXPECT_FALSE(s.group().object().activeSelf());
            continue;
        }
        EXPECT_TRUE(s.group().object().activeSelf()) << "the frame and the pieces stay";
        // Relies on the order of children in the block template: child 0 is the whole block and
        // child 1 carries the BlockBreak with its pieces. Swapping them in the template breaks the
        // checks below.
        engine::Node* block = s.group().child(0);
        EXPECT_FALSE(block->child(0)->object().activeSelf()) << "the whole block goes";
        auto* pieces = block->child(1)->object().getComponent<BlockBreak>();
        // Has to stop the test when the list is empty, because front() on an empty container is
        // undefined.
        ASSERT_FALSE(pieces->_ListPierces.empty());
        EXPECT_TRUE(pieces->_ListPierces.front()->useGravity());
    }
}

// Values on labels: gear 0 shows the default 20, other values truncate toward zero.
TEST(GateItems, LabelValues) {
    struct Case {
        ObjectType type;
        float value;
        const char* shown;
    };
    // The cases tell truncation from other roundings: 7.9 gives 7 where rounding to nearest would
    // give 8, and -12.7 gives -12 where rounding down would give -13. Fuel at 0 stays 0, so the
    // default of 20 belongs to gear alone.
    for (const Case& c : {Case{ObjectType::Gear, 0, "20"}, Case{ObjectType::Gear, 35, "35"}, Case{ObjectType::Gear, 7.9f, "7"},
                          Case{ObjectType::Fuel, 0, "0"}, Case{ObjectType::Block, -12.7f, "-12"}}) {
        GateScene s;
        s.gate->_ObjectType = c.type;
        s.gate->_Value = c.value;
        engine::SceneObject* label = s.g.host.instantiate("UI/ValueLabel", engine::Vec3(0), engine::kIdentityRotation);
        auto* info = label->getComponent<UIWorldObjInfo>();
        // This one call does everything checked below: it writes the text, leaves the label
        // active, links it to the gate as _CurrentInfo and moves it one unit above the gate, from
        // (3, 0, 50) to (3, 1, 50).
        info->SetPosition(s.gate);
        EXPECT_TRUE(label->activeSelf());
        EXPECT_EQ(info->_TxtValue->text(), c.shown);
        EXPECT_EQ(s.gate->_CurrentInfo.get(), info);
        EXPECT_EQ(label->node().position(), engine::Vec3(3, 1, 50));
    }
}

namespace {
// For the design-time command: a private content folder with one item template per kind, whose
// root carries a mesh renderer or not and whose two children each carry one, and a gate whose
// holder holds an item placed by hand.
struct DesignGate {
    testing_support::GameHost g;
    GateController* gate = nullptr;
    DesignGate(ObjectType type, bool rootRenderer, bool oldItem) {
        const std::string kind = Korvath::Vehicle::Utils::ToString(type);
        // The template's name ends in Model so that a rename can be seen: a kind that keeps the
        // template's name comes out as FuelModel, a renamed one as HeadAmour or TheSaw.
        engine::Json root = {{"name", kind + "Model"},
                             {"children", {{{"name", "A"}, {"components", {{{"type", "MeshRenderer"}}}}},
                                           {{"name", "B"}, {"components", {{{"type", "MeshRenderer"}}}}}}}};
        if (rootRenderer) root["components"] = {{{"type", "MeshRenderer"}}};
        g.writeContent("Items/" + kind + ".json", root.dump());
        // Paired by index with the kinds array below. A new kind needs an entry in both arrays at
        // the same position, and the loop bound of 9 has to grow with them.
        const char* fields[] = {"_ItemFuel", "_ItemHugeFuel", "_ItemGear", "_ItemBlock", "_ItemHeadAmour",
                                "_ItemSaw", "_ItemGrenade", "_ItemFrontSaw", "_ItemDrone"};
        const ObjectType kinds[] = {ObjectType::Fuel, ObjectType::HugeFuel, ObjectType::Gear, ObjectType::Block, ObjectType::HeadAmour,
                                    ObjectType::Saw, ObjectType::GrenateLauncher, ObjectType::FrontSaw, ObjectType::CombatDrone};
        engine::Json director = {{"type", "GamePlayManager"}, {"_OnLevelDesign", true}, {"_InitCar", false}};
        // Only the field of the tested kind gets a template. If the command read another kind's
        // field, it would find nothing to build.
        for (int i = 0; i < 9; ++i)
            if (kinds[i] == type) director[fields[i]] = "Items/" + kind;
        engine::Json holder = {{"name", "Holder"}, {"position", {0, 1, 0}}};
        // The odd placement, (1, 2, 3) with 30 degrees about y, lets the test tell a placement
        // taken over from the old item from one left at the default.
        if (oldItem) holder["children"] = {{{"name", "Old"}, {"position", {1, 2, 3}}, {"rotation", {0, 30, 0}}}};
        g.build(engine::Json::array({{{"name", "GamePlayManager"}, {"components", {director}}},
                                     {{"name", "Gate"}, {"position", {4, 0, 70}},
                                      {"components", {{{"type", "GateController"}, {"_GateRenderer", "Gate/Frame"}, {"_ItemGroup", "Gate/Holder"}}}},
                                      {"children", {{{"name", "Frame"}, {"components", {{{"type", "SpriteRenderer"}}}}}, holder}}}})
                    .dump());
        gate = g.host.find("Gate")->getComponent<GateController>();
        gate->_ObjectType = type;
    }
    engine::Node& holder() const { return *gate->_ItemGroup; }
};
}  // namespace

// The design-time command "CreateItem" rebuilds a hand-placed gate's item from its own kind: the
// frame turns "#00FF56", the new item takes the old one's local placement (or none), gets the
// kind's name and holder changes, and casts no shadows where the kind says so.
TEST(GateItems, TheDesignTimeCommandRebuildsTheItemInPlace) {
    struct Case {
        ObjectType type;
        bool rootRenderer;
        std::vector<bool> casts;  // root (when it has a renderer), A, B
        const char* name;
    };
    // The shadow lists show three rules. HeadAmour, GrenateLauncher and CombatDrone switch off one
    // renderer: the root's own, or A when the root has none. Saw switches off only the root's own,
    // so without one both children still cast. FrontSaw switches off all three.
    const Case cases[] = {
        {ObjectType::Fuel, true, {true, true, true}, "FuelModel"},
        {ObjectType::Block, true, {true, true, true}, "BlockModel"},
        {ObjectType::HeadAmour, true, {false, true, true}, "HeadAmour"},
        {ObjectType::HeadAmour, false, {false, true}, "HeadAmour"},
        {ObjectType::Saw, true, {false, true, true}, "TheSaw"},
        {ObjectType::Saw, false, {true, true}, "TheSaw"},
        {ObjectType::GrenateLauncher, false, {false, true}, "GrenateLauncher"},
        {ObjectType::FrontSaw, true, {false, false, false}, "FrontSaw"},
        {ObjectType::CombatDrone, false, {false, true}, "CombatDrone"},
    };
    engine::Colour green;
    ASSERT_TRUE(engine::parseHexColour("#00FF56", green));
    // The last two hex digits are blue: 0x56 is 86, and 86 / 255 is about 0.337. A colour written
    // without alpha digits parses as fully opaque.
    EXPECT_EQ(green, (engine::Colour{0.f, 1.f, float(0x56) / 255.f, 1.f}));
    for (const Case& c : cases)
        for (const bool oldItem : {true, false}) {
            SCOPED_TRACE(testing::Message() << Korvath::Vehicle::Utils::ToString(c.type) << (c.rootRenderer ? " with" : " without")
                                            << " a root renderer, " << (oldItem ? "replacing an item" : "into an empty holder"));
            DesignGate d(c.type, c.rootRenderer, oldItem);
            engine::LogCapture log;
            // The command is called by name and without arguments, so kind and value can only come
            // from the gate's own fields.
            ASSERT_TRUE(d.gate->invoke("CreateItem"));
            EXPECT_EQ(d.gate->_PositiveColor, green);
            EXPECT_EQ(d.gate->GateRenderer()->colour(), green);
            // No step has run since the command, so an old item has to be out of the holder at
            // once and not merely marked for removal.
            ASSERT_EQ(d.holder().childCount(), 1);
            engine::SceneObject& item = d.holder().child(0)->object();
            EXPECT_EQ(item.name(), c.name);
            const engine::Vec3 at = oldItem ? engine::Vec3(1, 2, 3) : engine::Vec3(0);
            EXPECT_LT(glm::length(item.node().localPosition() - at), 1e-4f);
            const engine::Quat turn = oldItem ? engine::angleAxis(30.f, {0, 1, 0}) : engine::kIdentityRotation;
            EXPECT_LT(engine::angleBetween(item.node().localRotation(), turn), 0.01f);
            // Filled in the order of the table: the root if it has a renderer, then A, then B. A
            // root without one makes the list one entry shorter, as in the table.
            std::vector<bool> casts;
            if (auto* own = item.getComponent<engine::MeshRenderer>()) casts.push_back(own->castShadows());
            for (const char* child : {"A", "B"}) casts.push_back(item.node().find(child)->object().getComponent<engine::MeshRenderer>()->castShadows());
            EXPECT_EQ(casts, c.casts);
            EXPECT_TRUE(log.errors().empty());
        }
}
