/*
 * Checks the frame SceneView builds from live scene objects: where moving nodes are drawn between
 * fixed steps, draw order, depth of flat panels, shadow casting and text size. The fixture sets up
 * a host with the media components and a SceneView; a test creates objects in code or from JSON,
 * advances the host with runFixedSteps or runFrame, then calls build for a 720 by 1280 target and
 * inspects the resulting lists. Advancing comes before building, because drawn positions depend on
 * how far time has run since the last step.
 */
#include <gtest/gtest.h>

#include "engine/media/media.h"
#include "engine/platform/scene_view.h"
#include "support/test_host.h"

using namespace engine;

namespace {

// Moves its node one unit along z per fixed step, so a node that starts at z = 0 has a z equal to
// the number of steps run, and the expected values can be counted by hand.
class Mover : public Component {
    ENGINE_COMPONENT(Mover, Component)
public:
    void fixedUpdate() override { node().setPosition(node().position() + Vec3(0, 0, 1)); }
};

struct SceneViewTest : ::testing::Test {
    // Component types are registered before a test creates objects, since the JSON scenes refer to
    // them by type name. With a step of 0.02 s, a frame of 0.01 s lands exactly half-way between
    // two steps.
    SceneViewTest() {
        registerMediaComponents();
        registerComponent<Mover>();
        installMedia(t.host);
        view = &t.host.addSystem<SceneView>(t.host);
        t.host.time().setFixedDeltaTime(0.02f);
    }
    testing_support::TestHost t;
    SceneView* view;
};

TEST_F(SceneViewTest, FixedStepMotionIsDrawnBetweenTheLastTwoSteps) {
    SceneObject* moving = t.host.createObject("Moving");
    moving->addComponent<MeshRenderer>();
    moving->addComponent<Mover>();
    SceneObject* still = t.host.createObject("Still");
    still->addComponent<MeshRenderer>();
    t.host.runFixedSteps(3);         // z = 3 after the third step
    t.host.runFrame(0.01f);          // half a step later: no step, drawn half-way from 2 to 3
    still->node().setPosition({5, 0, 0});  // moved outside the fixed step: drawn where it is
    FrameDescription f = view->build(720, 1280);
    ASSERT_EQ(f.draws.size(), 2u);
    // The last two steps left z at 2 and 3, and half a step has passed: 2 + 0.5 * (3 - 2) = 2.5.
    EXPECT_NEAR(f.draws[0].model[3].z, 2.5f, 1e-4f);
    EXPECT_NEAR(moving->node().position().z, 3.f, 1e-5f) << "the game sees the real placement";
    EXPECT_NEAR(f.draws[1].model[3].x, 5.f, 1e-5f);
    // With interpolation off, the same moment is drawn at the node's real z of 3, with no further
    // frame run.
    view->setInterpolate(false);
    EXPECT_NEAR(view->build(720, 1280).draws[0].model[3].z, 3.f, 1e-4f);
}

TEST_F(SceneViewTest, ANodeThatStopsIsDrawnStillFromTheNextStepOn) {
    SceneObject* moving = t.host.createObject("Moving");
    moving->addComponent<MeshRenderer>();
    auto* mover = moving->addComponent<Mover>();
    t.host.runFixedSteps(3);  // z = 3
    mover->setEnabled(false);
    // This step leaves the node in place, so both ends of the blend are now 3. A view still
    // holding the older pair 2 and 3 would draw 2.5 here.
    t.host.runFixedSteps(1);  // stays at 3
    t.host.runFrame(0.01f);   // half a step on
    EXPECT_NEAR(view->build(720, 1280).draws[0].model[3].z, 3.f, 1e-4f);
    t.host.runFixedSteps(1);
    t.host.runFrame(0.01f);
    EXPECT_NEAR(view->build(720, 1280).draws[0].model[3].z, 3.f, 1e-4f);
}

TEST_F(SceneViewTest, LaterWorldSpacePanelsAreNudgedTowardTheCamera) {
    SceneObject* camera = t.host.createObject("Camera");
    camera->addComponent<Camera>();
    camera->node().setPosition({0, 0, -10});
    // Fill is given no position of its own, so it would lie in the same plane as Bar and the two
    // quads would tie in depth without a nudge.
    t.host.buildObjects(Json::parse(R"([{"name": "Bar", "position": [0, 0, 0], "components": [
        {"type": "Canvas", "screenSpace": false}, {"type": "UiRect"}, {"type": "Image"}],
        "children": [{"name": "Fill", "components": [{"type": "UiRect"}, {"type": "Image", "fillMethod": "Horizontal", "fillAmount": 0.5}]}]}])"),
                        "test");
    t.host.runFrame(0.f);
    FrameDescription f = view->build(720, 1280);
    std::vector<float> depth;
    // Depth is measured along the camera's forward axis, by projecting the offset from the camera
    // onto its rotated +z. The quads are collected in draw order, parent first.
    for (auto& d : f.draws)
        if (d.mesh.kind == MeshKind::Quad) depth.push_back(glm::dot(Vec3(d.model[3]) - f.cameraPosition, f.cameraRotation * Vec3(0, 0, 1)));
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_LT(depth[1], depth[0]) << "the fill is drawn in front of its background";
}

// What a draw item shows, for comparing two frames.
std::string describe(const DrawItem& d) {
    // Position is compared by x and colour by red alone, so a difference in another axis or
    // channel doesn't show. A test that relies on one has to add it here.
    return std::to_string(int(d.mesh.kind)) + "|" + d.mesh.file + "|" + d.texture + "|" + std::to_string(d.model[3].x) +
           "|" + std::to_string(d.colour.r) + "|" + (d.castShadow ? "shadow" : "") + (d.unlit ? "unlit" : "");
}
// Draws come first, then UI items, in list order. Comparing two results therefore also catches a
// changed order or a leftover entry, but the labels list is not covered.
std::vector<std::string> describe(const FrameDescription& f) {
    std::vector<std::string> out;
    for (auto& d : f.draws) out.push_back(describe(d));
    for (auto& u : f.ui) out.push_back("ui|" + u.text + "|" + u.sprite);
    return out;
}

TEST_F(SceneViewTest, AFrameRefilledInPlaceMatchesAFreshOneInSceneOrder) {
    t.host.buildObjects(Json::parse(R"([
        {"name": "Crate", "position": [1, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "Meshes/crate.obj"}],
         "children": [{"name": "Lid", "position": [1, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "Sphere"}]}]},
        {"name": "Sign", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "UI/sign.png"}]},
        {"name": "Hud", "components": [{"type": "Canvas"}, {"type": "UiRect"}],
         "children": [{"name": "Label", "components": [{"type": "UiRect"}, {"type": "TextLabel", "text": "Level 12: a long enough title"}]}]}
    ])"), "test");
    SceneObject* crate = t.host.find("Crate");
    crate->getComponent<MeshRenderer>()->ownMaterial().texture = "Textures/wood.png";
    t.host.runFixedSteps(1);
    FrameDescription kept;
    // This overload fills a frame the caller keeps; the two-argument one returns a new frame,
    // which serves as the reference below.
    view->build(720, 1280, kept);
    ASSERT_EQ(kept.draws.size(), 3u);
    // Depth first in scene order; only the model's top renderer casts a blob.
    EXPECT_EQ(kept.draws[0].mesh.file, "Meshes/crate.obj");
    EXPECT_EQ(kept.draws[0].texture, "Textures/wood.png");
    EXPECT_TRUE(kept.draws[0].castShadow);
    EXPECT_EQ(kept.draws[1].mesh.kind, MeshKind::Sphere);
    EXPECT_TRUE(kept.draws[1].mesh.file.empty());
    EXPECT_FALSE(kept.draws[1].castShadow);
    EXPECT_EQ(kept.draws[2].texture, "UI/sign.png");
    EXPECT_EQ(describe(kept), describe(view->build(720, 1280)));

    // The crate goes, the lid turns into a file mesh and the label changes: nothing of the
    // earlier frame may survive in the reused lists.
    t.host.find("Lid")->node().setParent(nullptr);
    t.host.destroyImmediate(crate);
    t.host.find("Lid")->getComponent<MeshRenderer>()->setMesh("Meshes/lid.obj");
    t.host.find("Label")->getComponent<TextLabel>()->setText("Go");
    t.host.runFixedSteps(1);
    view->build(720, 1280, kept);
    const FrameDescription fresh = view->build(720, 1280);
    EXPECT_EQ(describe(kept), describe(fresh));
    ASSERT_EQ(kept.draws.size(), 2u);
    EXPECT_EQ(kept.draws[0].texture, "UI/sign.png");
    EXPECT_EQ(kept.draws[1].mesh.file, "Meshes/lid.obj");
    EXPECT_TRUE(kept.draws[1].castShadow) << "the lid is a model of its own now";
}

TEST_F(SceneViewTest, WorldSpaceTextShrinksWithDistanceLikeItsPanel) {
    SceneObject* camera = t.host.createObject("Camera");
    camera->addComponent<Camera>()->setFieldOfView(60.f);
    camera->node().setPosition({0, 0, -10});
    auto label = [](float z) {
        return Json::parse(R"({"name": "Label", "position": [0, 0, )" + std::to_string(z) + R"(], "scale": [0.05, 0.05, 0.05],
            "components": [{"type": "Canvas", "screenSpace": false, "referenceWidth": 120, "referenceHeight": 70}],
            "children": [{"name": "Text", "components": [{"type": "UiRect"}, {"type": "TextLabel", "text": "20", "fontSize": 50}]}]})");
    };
    // With the camera at z = -10 the depths are 10, 40, -10 and 1000. The third is dropped, so
    // labels[2] is the one at 1000.
    Json objects = Json::array({label(0.f), label(30.f), label(-20.f), label(990.f)});
    t.host.buildObjects(objects, "test");
    t.host.runFrame(0.f);
    FrameDescription f = view->build(720, 1280);
    ASSERT_EQ(f.labels.size(), 3u) << "the label behind the camera is left out";
    // 50 canvas units of 0.05 world units at 10 units of depth, 60 degrees over 1280 pixels.
    const float expectNear = 2.5f * 1280.f / (2.f * std::tan(glm::radians(30.f)) * 10.f);
    EXPECT_NEAR(f.labels[0].pixelSize, expectNear, 0.5f);
    EXPECT_NEAR(f.labels[1].pixelSize, expectNear / 4.f, 0.5f) << "four times as far, a quarter the size";
    EXPECT_FLOAT_EQ(f.labels[2].pixelSize, 14.f) << "a far label stays readable";
}

}  // namespace
