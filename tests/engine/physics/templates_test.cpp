// Physics components in templates: loading, cloning, saving, ragdoll joints and bad input.
#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "physics_world.h"

using namespace physics_test;

namespace {

// A zombie whose limbs hang from each other: kinematic until thrown.
const char* kZombie = R"({
  "name": "Zombie", "tag": "Zombie",
  "components": [
    {"type": "RigidBody", "mass": 60, "isKinematic": true, "constraints": ["FreezeRotation", "FreezePositionY"]},
    {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8}
  ],
  "children": [
    {"name": "Hips", "position": [0, 1, 0],
     "components": [
       {"type": "RigidBody", "mass": 10, "isKinematic": true, "drag": 0.5},
       {"type": "BoxCollider", "size": [0.4, 0.3, 0.3], "isTrigger": true},
       {"type": "Joint", "jointType": "Point", "connectedBody": null}
     ],
     "children": [
       {"name": "Leg", "position": [0, -0.5, 0],
        "components": [
          {"type": "RigidBody", "mass": 5, "isKinematic": true},
          {"type": "CapsuleCollider", "radius": 0.1, "height": 0.8, "isTrigger": true},
          {"type": "Joint", "jointType": "ConeTwist", "connectedBody": "Hips", "anchor": [0, 0.4, 0],
           "axis": [0, 1, 0], "limits": {"low": -20, "high": 70, "swing1": 40, "swing2": 30}}
        ]}
     ]}
  ]
})";

struct TemplateWorld {
    PhysicsWorld w;
    SceneObject* proto = nullptr;
    TemplateWorld() {
        // Has to come before the load, which names the file by its path without the extension.
        w.test.writeContent("Zombies/Zombie.json", kZombie);
        proto = w.host.resources().loadTemplate("Zombies/Zombie");
    }
};

TEST(PhysicsTemplates, BodiesCollidersAndJointsLoadCloneAndSaveUnchanged) {
    // Made before TemplateWorld, whose constructor already loads the template, so that errors from
    // that load are captured.
    LogCapture log;
    TemplateWorld t;
    ASSERT_NE(t.proto, nullptr);
    // The message after << is evaluated only when the check fails, and then the list has an entry
    // for front() to return.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();

    // The comparisons run between saved trees, not against the text of kZombie, so its layout and
    // the fields it leaves out do not matter. Saving, loading and saving again must give the same
    // tree, and so must a clone.
    const Json first = saveTree(*t.proto);
    t.w.test.writeContent("Zombies/Again.json", first.dump());
    SceneObject* again = t.w.host.resources().loadTemplate("Zombies/Again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(saveTree(*again), first);

    SceneObject* zombie = t.w.host.clone(*t.proto);
    EXPECT_EQ(saveTree(*zombie), first);
    RigidBody* root = zombie->getComponent<RigidBody>();
    EXPECT_EQ(root->mass(), 60.f);
    EXPECT_EQ(root->constraints(), Freeze::Rotation | Freeze::PositionY);
    SceneObject* hips = &zombie->node().find("Hips")->object();
    SceneObject* leg = &zombie->node().find("Hips/Leg")->object();
    EXPECT_EQ(leg->getComponent<Joint>()->connectedBody(), hips->getComponent<RigidBody>())
        << "the clone's joint holds the clone's hips, not the template's";
    EXPECT_EQ(leg->getComponent<Joint>()->limits().high, 70.f);
    // A null in the template stays null in the clone: the hips are tied to the world and not to
    // the root's body.
    EXPECT_EQ(hips->getComponent<Joint>()->connectedBody(), nullptr);
    EXPECT_TRUE(log.errors().empty());
}

TEST(PhysicsTemplates, AThrownRagdollsLimbsHangTogetherOnTheirJoints) {
    TemplateWorld t;
    SceneObject* zombie = t.w.host.clone(*t.proto, Vec3(0), kIdentityRotation);
    SceneObject* hips = &zombie->node().find("Hips")->object();
    SceneObject* leg = &zombie->node().find("Hips/Leg")->object();
    Joint* knee = leg->getComponent<Joint>();
    t.w.step(2);
    EXPECT_FALSE(knee->isActing()) << "no joint between kinematic limbs";

    // The throw: the chasing body goes, the limbs turn dynamic and solid, the leg is kicked sideways.
    t.w.host.destroyImmediate(zombie->getComponent<RigidBody>());
    t.w.host.destroyImmediate(zombie->getComponent<Collider>());
    for (RigidBody* b : {hips->getComponent<RigidBody>(), leg->getComponent<RigidBody>()}) {
        b->setKinematic(false);
        b->object().getComponent<Collider>()->setTrigger(false);
        b->wakeUp();
    }
    leg->getComponent<RigidBody>()->addForce(Vec3(3, 0, 0), ForceMode::VelocityChange);
    float swing = 0.f;
    for (int i = 0; i < 50; ++i) {
        t.w.step(1);
        // Keeps the largest angle seen, since the leg may have swung back by the last step.
        swing = std::max(swing, angleBetween(leg->node().rotation(), kIdentityRotation));
    }
    EXPECT_TRUE(knee->isActing());
    // The hips' joint to the world and the knee: both count now that the limbs are dynamic.
    EXPECT_EQ(t.w.physics->counts().joints, 2);
    EXPECT_NEAR(glm::distance(hips->node().position(), Vec3(0, 1, 0)), 0.f, 0.05f) << "pinned to the world";
    // The leg's anchor, taken through its current position and rotation. The leg starts at y = 1 -
    // 0.5 = 0.5, which puts the anchor at 0.9, and there it must stay however far the leg turns.
    const Vec3 kneeOnLeg = leg->node().transformPoint(Vec3(0, 0.4f, 0));
    EXPECT_NEAR(glm::distance(kneeOnLeg, Vec3(0, 0.9f, 0)), 0.f, 0.05f) << "the leg hangs at the hips";
    EXPECT_GT(swing, 20.f) << "and swings";

    t.w.host.destroyImmediate(hips);  // the joint goes with either body
    t.w.step(2);
    EXPECT_EQ(t.w.physics->counts().joints, 0);
}

// A box hanging from a world point half a unit above its centre, kicked sideways.
struct HangCase {
    const char* name;
    JointType type;
    Vec3 axis;
    Vec3 kick;
    bool swings;
};

class PhysicsJointTypes : public ::testing::TestWithParam<HangCase> {};

TEST_P(PhysicsJointTypes, HoldTheAnchorAndTurnOnlyAsTheTypeAllows) {
    const HangCase& c = GetParam();
    PhysicsWorld w;
    // The type's name is looked up with the enum value as index, so the name table has to list the
    // types in enum order. connectedBody is left out, which ties the lamp to a point in the world.
    w.test.writeContent("Lamp.json", R"({"name": "Lamp", "components": [
        {"type": "RigidBody", "mass": 2},
        {"type": "BoxCollider", "size": [0.2, 1, 0.2]},
        {"type": "Joint", "jointType": ")" + std::string(EnumNames<JointType>::names()[int(c.type)].second) +
                                            R"(", "anchor": [0, 0.5, 0], "axis": [)" + std::to_string(c.axis.x) + "," +
                                            std::to_string(c.axis.y) + "," + std::to_string(c.axis.z) +
                                            R"(], "limits": {"low": -80, "high": 80, "swing1": 80, "swing2": 80}}]})");
    SceneObject* lamp = w.host.instantiate("Lamp", Vec3(0, 3, 0), kIdentityRotation);
    ASSERT_NE(lamp, nullptr);
    w.body(lamp)->addForce(c.kick, ForceMode::VelocityChange);
    float swing = 0.f;
    for (int i = 0; i < 30; ++i) {
        w.step(1);
        swing = std::max(swing, angleBetween(lamp->node().rotation(), kIdentityRotation));
        // Checked after each step, so a joint that gives way and snaps back fails too. The lamp
        // starts at y = 3 with its anchor 0.5 higher, hence 3.5.
        EXPECT_NEAR(glm::distance(lamp->node().transformPoint(Vec3(0, 0.5f, 0)), Vec3(0, 3.5f, 0)), 0.f, 0.05f) << c.name;
    }
    EXPECT_TRUE(lamp->getComponent<Joint>()->isActing());
    // A largest angle between 1 and 10 degrees fails both kinds of row, so a little solver jitter
    // cannot pass for a swing.
    if (c.swings) EXPECT_GT(swing, 10.f) << c.name;
    else EXPECT_LT(swing, 1.f) << c.name;
}

// The centre hangs 0.5 below the anchor, so a kick along z turns the lamp about x. A hinge on x
// allows that; a hinge on z does not, and the lamp stays upright. In the cone twist row the kick
// along x tips the lamp away from its twist axis y, which is a swing within the 80 degree limits.
INSTANTIATE_TEST_SUITE_P(Types, PhysicsJointTypes,
                         ::testing::Values(HangCase{"point", JointType::Point, Vec3(1, 0, 0), Vec3(0, 0, 2), true},
                                           HangCase{"hinge across the kick", JointType::Hinge, Vec3(1, 0, 0), Vec3(0, 0, 2), true},
                                           HangCase{"hinge along the kick", JointType::Hinge, Vec3(0, 0, 1), Vec3(0, 0, 2), false},
                                           HangCase{"cone twist", JointType::ConeTwist, Vec3(0, 1, 0), Vec3(2, 0, 0), true}));

struct BadInputCase {
    const char* name;
    const char* objects;
    const char* error;
};

class PhysicsBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(PhysicsBadInput, IsLoggedAndLeavesAWorkingWorld) {
    const BadInputCase& c = GetParam();
    PhysicsWorld w;
    LogCapture log;
    // Each row is well-formed JSON, so this parse succeeds and the fault lies in what the
    // components are given.
    w.host.buildObjects(Json::parse(c.objects), "test");
    w.step(3);
    bool found = false;
    // Other errors may be logged beside the expected one, and it may come from building the
    // objects or from the three steps.
    for (auto& e : log.errors()) found = found || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": expected an error with '" << c.error << "'";
    // A body made after the fault: it can drop below 50 only if the world still takes new bodies
    // and moves them under gravity.
    SceneObject* probe = w.object("Probe", Vec3(0, 50, 0), Kind::Dynamic);
    w.box(probe, Vec3(1));
    w.step(5);
    EXPECT_LT(probe->node().position().y, 50.f) << "the world still runs";
}

// Each row carries little more than its fault needs. The joint to 'Nobody', for example, has a
// RigidBody beside it, so that the unresolved name is what is wrong and not a missing body as in
// the row before.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsBadInput,
    ::testing::Values(
        BadInputCase{"unknown constraint",
                     R"([{"name": "A", "components": [{"type": "RigidBody", "constraints": ["FreezeSideways"]}]}])",
                     "unknown constraint 'FreezeSideways'"},
        BadInputCase{"constraints of the wrong type",
                     R"([{"name": "A", "components": [{"type": "RigidBody", "constraints": {"x": true}}]}])",
                     "constraint"},
        BadInputCase{"unknown joint type",
                     R"([{"name": "A", "components": [{"type": "RigidBody"}, {"type": "Joint", "jointType": "Spring"}]}])",
                     "unknown value name 'Spring'"},
        BadInputCase{"capsule axis out of range",
                     R"([{"name": "A", "components": [{"type": "CapsuleCollider", "direction": 5}]}])",
                     "direction 5 is not 0, 1 or 2"},
        BadInputCase{"joint without a body",
                     R"([{"name": "A", "components": [{"type": "Joint"}]}])", "needs a RigidBody"},
        BadInputCase{"joint to a missing body",
                     R"([{"name": "A", "components": [{"type": "RigidBody"}, {"type": "Joint", "connectedBody": "Nobody"}]}])",
                     "does not resolve"},
        BadInputCase{"mass as text",
                     R"([{"name": "A", "components": [{"type": "RigidBody", "mass": "heavy"}, {"type": "BoxCollider"}]}])",
                     "number"}));

}  // namespace
