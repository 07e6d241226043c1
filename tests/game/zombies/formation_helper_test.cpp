#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/zombies/HelperEditZombieZone.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"
#include "support/game_host.h"

namespace {

// A group (or zone) template opened for editing: its formation area at (0, 0, 50), 30 wide and
// 20 deep, and the helper beside it. "Z/Bare" zombies have no collider (nothing is pushed),
// "Z/Boxed" ones a 4 x 4 box.
struct FormationBench {
    testing_support::GameHost g;
    HelperEditZombieZone* helper = nullptr;
    ZombieGroupController* group = nullptr;

    explicit FormationBench(bool zone, const std::string& zombie = "Z/Bare", bool editMode = true) {
        g.writeContent("Z/Bare.json", R"({"name": "Zombie", "children": [{"name": "Anchor"}]})");
        g.writeContent("Z/Boxed.json", R"({"name": "Zombie", "components": [{"type": "BoxCollider", "size": [4, 1, 4]}],
            "children": [{"name": "Anchor"}]})");
        g.host.setEditMode(editMode);
        engine::Json controller = {{"type", zone ? "ZombieZoneController" : "ZombieGroupController"},
                                   {"_Group", "Group/Area"},
                                   {"_ZombiePrefab", zombie},
                                   {"_InitZone", nullptr},
                                   {"_ZombiePosition", editMode ? engine::Json{{1, 0, 1}} : engine::Json::array()}};
        engine::Json object = {
            {"name", "Group"},
            {"position", {0, 0, 50}},
            {"components",
             {controller, {{"type", "HelperEditZombieZone"}, {"_Group", "Group/Area"}, {"_ZombiePrefab", zombie}}}},
            {"children", {{{"name", "Area"}, {"scale", {30, 1, 20}}}}}};
        auto* o = g.build(engine::Json::array({object}).dump()).front();
        helper = o->getComponent<HelperEditZombieZone>();
        group = o->getComponent<ZombieGroupController>();
        engine::random::seed(7);
    }
    // Frames until the layout is done; the number of frames it took.
    int finish() {
        int frames = 0;
        while (helper->IsGenerating() && frames < 10000) {
            g.host.runFixedSteps(1);
            ++frames;
        }
        return frames;
    }
    engine::Vec3 offset(size_t i) const { return helper->_zomList[i]->node().position() - helper->_Group->position(); }
};

float degreesOf(const engine::Vec3& offset) { return std::atan2(offset.x, offset.z) * 180.f / float(M_PI); }

}  // namespace

// A plain group takes a ring of at most 10 at whole-degree steps from -180: 15 become 10 at 36
// degrees, 7 stand 51 degrees apart (not 51.43); one zombie per frame. A zone of exactly 10
// keeps the ring too: the grid starts above 10.
TEST(FormationHelper, APlainGroupTakesARingOfAtMostTenAtWholeDegreeSteps) {
    struct Case {
        int amount, placed;
        float angle;
        bool zone = false;
    };
    for (const Case& c : {Case{15, 10, 36.f}, Case{7, 7, 51.f}, Case{10, 10, 36.f, true}}) {
        SCOPED_TRACE(c.amount);
        FormationBench b(c.zone);
        b.helper->_Amount = c.amount;
        ASSERT_TRUE(b.helper->invoke("GenerateZombie"));
        EXPECT_EQ(b.helper->_Amount, c.placed);
        EXPECT_FALSE(b.helper->_ZoneExist);
        EXPECT_EQ(b.helper->_Angle, c.angle);
        b.g.host.runFixedSteps(1);
        EXPECT_EQ(b.helper->_zomList.size(), 1u) << "one zombie per frame";
        b.finish();
        ASSERT_EQ(b.helper->_zomList.size(), size_t(c.placed));
        for (size_t i = 0; i < b.helper->_zomList.size(); ++i) {
            const engine::Vec3 o = b.offset(i);
            float expected = c.angle * float(i) - 180.f;
            float got = degreesOf(o);
            float diff = std::remainder(got - expected, 360.f);
            EXPECT_NEAR(diff, 0.f, 0.01f) << "zombie " << i + 1;
            EXPECT_GE(glm::length(o), 0.5f - 1e-4f);
            EXPECT_LE(glm::length(o), 2.f + 1e-4f);
            EXPECT_EQ(b.helper->_zomList[i]->node().parent(), b.helper->_Group.get());
            EXPECT_FLOAT_EQ(b.helper->_zomList[i]->node().child(0)->position().y, 2.f) << "first child raised by 2";
        }
    }
}

// A zone of 50 takes a grid of 15 columns in rows of depth D/2: zombies 1 to 24 in row 0, 25 to
// 49 in row 1 and the 50th in row 2, past the far edge; zones of 11 to 24 take one row over the
// whole depth instead of dividing by zero; 60 count two whole rows of 25, so rows stay D/2 deep.
TEST(FormationHelper, AZoneTakesAGridInRowsOfTwentyFive) {
    struct Case {
        int amount;
        float rowDepth;
    };
    for (const Case& c : {Case{50, 10.f}, Case{20, 20.f}, Case{60, 10.f}}) {
        SCOPED_TRACE(c.amount);
        FormationBench b(true);
        b.helper->_Amount = c.amount;
        b.helper->GenerateZombie();
        EXPECT_TRUE(b.helper->_ZoneExist);
        EXPECT_EQ(b.helper->_BonusRadius, 2.5f);
        b.finish();
        ASSERT_EQ(b.helper->_zomList.size(), size_t(c.amount));
        for (int n = 1; n <= c.amount; ++n) {
            const engine::Vec3 o = b.offset(size_t(n - 1));
            const int row = n / 25, column = n % 15;
            EXPECT_GE(o.x, -15.f + 2.f * float(column) - 1e-4f) << "zombie " << n;
            EXPECT_LE(o.x, -15.f + 2.f * float(column + 1) + 1e-4f) << "zombie " << n;
            EXPECT_GE(o.z, -10.f + c.rowDepth * float(row) - 1e-4f) << "zombie " << n;
            EXPECT_LE(o.z, -10.f + c.rowDepth * float(row + 1) + 1e-4f) << "zombie " << n;
        }
        if (c.amount == 50) {
            EXPECT_GT(b.offset(49).z, 10.f) << "the 50th lies beyond the far edge";
        }
    }
}

// The ring's cap applies above ten: a zone of exactly ten still stands in a ring, eleven take the
// grid; a plain group of ten keeps all ten.
TEST(FormationHelper, AZoneOfTenKeepsTheRingAndElevenTakesTheGrid) {
    struct Case {
        bool zone;
        int amount;
        bool grid;
    };
    for (const Case& c : {Case{true, 10, false}, Case{true, 11, true}, Case{false, 10, false}}) {
        SCOPED_TRACE(std::string(c.zone ? "zone of " : "group of ") + std::to_string(c.amount));
        FormationBench b(c.zone);
        b.helper->_Amount = c.amount;
        b.helper->GenerateZombie();
        EXPECT_EQ(b.helper->_ZoneExist, c.grid);
        EXPECT_EQ(b.helper->_Amount, c.amount);
        b.finish();
        EXPECT_EQ(b.helper->_zomList.size(), size_t(c.amount));
    }
}

// Laying out again first removes the old layout, and starts the grid's columns and rows afresh:
// the second layout stands exactly where a first one would.
TEST(FormationHelper, LayingOutAgainReplacesTheOldLayout) {
    auto layout = [](FormationBench& b, int amount) {
        b.helper->_Amount = amount;
        b.helper->GenerateZombie();
        b.finish();
        std::vector<engine::Vec3> at;
        for (size_t i = 0; i < b.helper->_zomList.size(); ++i) at.push_back(b.offset(i));
        return at;
    };
    FormationBench once(true), twice(true);
    const std::vector<engine::Vec3> first = layout(once, 30);
    layout(twice, 40);
    engine::random::seed(7);
    const std::vector<engine::Vec3> second = layout(twice, 30);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(twice.helper->_Group->childCount(), 30) << "the forty of the first layout are gone";
    for (size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(glm::length(second[i] - first[i]), 0.f, 1e-4f) << "zombie " << i + 1;
}

// A zombie that lands on another is pushed 0.1 per frame, straight away from it, for as many
// frames as it needs, and the next one waits until it is free.
TEST(FormationHelper, AnOverlappingZombieIsNudgedEveryFrameUntilFree) {
    FormationBench b(false, "Z/Boxed");
    b.helper->_Amount = 2;  // two ring slots, straight behind and straight ahead, at most 2 out
    b.helper->GenerateZombie();
    b.g.host.runFixedSteps(2);
    ASSERT_EQ(b.helper->_zomList.size(), 2u);
    engine::SceneObject* second = b.helper->_zomList[1].get();
    engine::Vec3 last = second->node().position();
    int nudges = b.helper->_Createnew ? 0 : 1;  // the first push comes in the frame it lands
    while (!b.helper->_Createnew && nudges < 100) {
        EXPECT_EQ(b.helper->_zomList.size(), 2u) << "the next zombie waits";
        b.g.host.runFixedSteps(1);
        const engine::Vec3 now = second->node().position();
        // Pushed while it still overlaps; the frame that finds it free leaves it where it is.
        EXPECT_NEAR(now.z - last.z, b.helper->_Createnew ? 0.f : 0.1f, 1e-4f);
        EXPECT_NEAR(now.x - last.x, 0.f, 1e-4f);
        if (!b.helper->_Createnew) ++nudges;
        last = now;
    }
    EXPECT_GT(nudges, 0) << "two 4-wide boxes at most 4 apart overlap";
    const float gap = second->node().position().z - b.helper->_zomList[0]->node().position().z;
    EXPECT_GT(gap, 4.f);
    EXPECT_LE(gap, 4.1f + 1e-4f);
    b.finish();
    EXPECT_FALSE(b.helper->IsGenerating());
}

// Saving hands the placed zombies' offsets from the group to the group and removes them; with
// none placed it changes nothing.
TEST(FormationHelper, SavingMovesThePositionsIntoTheGroupAndSavingNothingChangesNothing) {
    FormationBench b(false);
    ASSERT_TRUE(b.helper->invoke("SaveZombiePosition"));
    ASSERT_EQ(b.group->_ZombiePosition.size(), 1u);
    EXPECT_EQ(b.group->_ZombiePosition[0], engine::Vec3(1, 0, 1));

    b.helper->_Amount = 3;
    b.helper->GenerateZombie();
    b.finish();
    std::vector<engine::Vec3> expected;
    for (auto& z : b.helper->_zomList) expected.push_back(z->node().position() - b.group->node().position());
    std::vector<engine::Ref<engine::SceneObject>> placed = b.helper->_zomList;
    b.helper->SaveZombiePosition();
    EXPECT_EQ(b.group->_ZombiePosition, expected);
    EXPECT_TRUE(b.helper->_zomList.empty());
    for (auto& z : placed) EXPECT_FALSE(z) << "placed zombies are removed at once";

    b.helper->GenerateZombie();
    b.finish();
    b.helper->ClearZombie();
    EXPECT_TRUE(b.helper->_zomList.empty());
    EXPECT_EQ(b.group->_ZombiePosition, expected);
}

// In play the group removes its helper when it starts, so even a helper saved in the middle of a
// layout never lays anything out.
TEST(FormationHelper, InPlayTheGroupRemovesItsHelperAtStart) {
    FormationBench b(false, "Z/Bare", false);
    engine::Ref<HelperEditZombieZone> helper(b.helper);
    b.helper->_Amount = 3;
    b.helper->GenerateZombie();
    b.g.host.runFixedSteps(3);
    EXPECT_FALSE(helper);
    EXPECT_EQ(b.group->_Group->childCount(), 0) << "a helper left generating places nothing in play";
}
