// Skull markers over the crowds ahead: what a crowd would cost the car as it is, sized by that
// cost against the car's hit points, and gone once the car is in the crowd.
#include <gtest/gtest.h>

#include "engine/media/ui.h"
#include "game/zombies/CrowdDanger.h"
#include "game/zombies/ZombieGroupController.h"
#include "../vehicle/vehicle_rig.h"

namespace {
using vehicle_test::CarRig;
using vehicle_test::ObjectType;

struct CrowdRig : CarRig {
    CrowdRig() {
        g.build(R"([
          {"name": "Marker1", "scale": [0.05, 0.05, 0.05], "components": [{"type": "Group", "alpha": 0}],
           "children": [{"name": "Skull", "components": [{"type": "Image"}]}, {"name": "Text", "components": [{"type": "TextLabel"}]}]},
          {"name": "Danger", "components": [{"type": "CrowdDanger", "_Markers": ["Marker1"]}]}])");
        marker = host.find("Marker1");
        host.runFixedSteps(1);
    }
    // A group `z` units ahead of the car with `count` zombies of `dmg` each.
    ZombieGroupController* crowd(float z, int count, float dmg) {
        engine::SceneObject* o = host.createObject("Crowd");
        o->setTag("ZombieGroup");
        o->node().setPosition(engine::Vec3(0, 0, z));
        auto* group = o->addComponent<ZombieGroupController>();
        for (int i = 0; i < count; ++i) {
            auto* zombie = host.createObject("Zombie", &o->node())->addComponent<ZombieController>();
            zombie->_Dmg = dmg;
            group->_ListZombieController.emplace_back(zombie);
        }
        return group;
    }
    // After the next look for crowds.
    void look() { host.runFixedSteps(15); }
    bool shown() const { return marker->getComponent<engine::Group>()->alpha() > 0.f; }
    std::string text() const { return marker->node().find("Text")->object().getComponent<engine::TextLabel>()->text(); }
    float size() const { return marker->node().localScale().x; }
    engine::SceneObject* marker = nullptr;
};
}  // namespace

TEST(CrowdDanger, AMarkerGivesTheCostAndGrowsWithItAgainstTheHitPoints) {
    CrowdRig r;
    ZombieGroupController* near = r.crowd(60, 14, 1);
    r.crowd(120, 30, 5);  // farther: the single marker goes to the nearest
    r.look();
    ASSERT_TRUE(r.shown());
    EXPECT_EQ(r.text(), "-14");
    const float small = r.size();
    EXPECT_NEAR(r.marker->node().position().z, 60, 0.01f);
    for (auto& z : near->_ListZombieController) z->_Dmg = 10;  // 140 against 125 hit points
    r.look();
    EXPECT_EQ(r.text(), "-140");
    EXPECT_GT(r.size(), small * 1.5f) << "a crowd that wrecks the car looks it";
    near->_CommandAttack = true;  // the car drove in
    r.host.runFixedSteps(1);
    r.look();
    EXPECT_EQ(r.text(), "-150") << "the next crowd ahead";
    EXPECT_NEAR(r.marker->node().position().z, 120, 0.01f);
}

TEST(CrowdDanger, TheCarsEquipmentDecidesTheCost) {
    struct Case {
        ObjectType equipment;
        const char* text;  // "" for no marker
    } cases[] = {{ObjectType::None, "-20"}, {ObjectType::HeadAmour, "-10"}, {ObjectType::Saw, "-10"},
                 {ObjectType::FrontSaw, ""}, {ObjectType::GrenateLauncher, "-20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CrowdRig r;
        if (c.equipment != ObjectType::None) r.pass(r.gate(c.equipment, 0));
        r.crowd(80, 4, 5);
        r.look();
        EXPECT_EQ(r.shown(), *c.text != 0);
        if (*c.text) EXPECT_EQ(r.text(), c.text);
    }
}

TEST(CrowdDanger, NoMarkerOnTheHorizonOrBehindTheCar) {
    CrowdRig r;
    r.crowd(400, 10, 1);
    r.crowd(-30, 10, 1);
    r.look();
    EXPECT_FALSE(r.shown());
}
