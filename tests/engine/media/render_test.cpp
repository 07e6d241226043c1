/*
 * Covers the components that put things in the 3D view: colours, mesh materials, cameras and the
 * directional light. The colour tests call the parser and the field codec directly, while the rest
 * create objects in the fixture's host and query their components. The recurring concerns are
 * which data is shared between objects and which is private, and which component counts as the
 * main one as objects are enabled, disabled or destroyed.
 */
#include <gtest/gtest.h>

#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "media_fixture.h"

using namespace engine;
using media_testing::MediaTest;

namespace {

// A missing '#', a wrong digit count, a non-hex digit or trailing space must fail. Six digits
// imply an alpha of 1, and eight carry it last, so "80" gives 128/255.
TEST(ColourTest, ParsesHexOnlyInTheTwoFormsAndLeavesTheOutputAloneOtherwise) {
    struct Case {
        const char* text;
        bool ok;
        Colour expected;
    };
    const Case cases[] = {
        {"#00FF56", true, {0.f, 1.f, 0x56 / 255.f, 1.f}},
        {"#00ff56", true, {0.f, 1.f, 0x56 / 255.f, 1.f}},
        {"#FF000080", true, {1.f, 0.f, 0.f, 128 / 255.f}},
        {"00FF56", false, {}},
        {"#00FF5", false, {}},
        {"#00FF566", false, {}},
        {"#00GG56", false, {}},
        {"#00FF56 ", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Values that no case produces, so a parser writing some channels before rejecting the
        // text would be caught.
        const Colour before{0.1f, 0.2f, 0.3f, 0.4f};
        Colour out = before;
        EXPECT_EQ(parseHexColour(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.expected : before);
    }
}

// A colour is saved as hex when that loses nothing, and as an array otherwise. In the fifth case
// 0.3 * 255 = 76.5 falls between two hex steps and 2 is above the hex range, so the array form is
// needed; its long first number is the float 0.3 written out as a double.
TEST(ColourTest, FieldsLoadStringsOrArraysAndSaveWithoutDrift) {
    struct Case {
        const char* json;
        Colour loaded;
        const char* saved;
        bool error;
    };
    const Case cases[] = {
        {R"("#00FF56")", {0.f, 1.f, 0x56 / 255.f, 1.f}, R"("#00FF56")", false},
        {R"("#FFFFFF80")", {1.f, 1.f, 1.f, 128 / 255.f}, R"("#FFFFFF80")", false},
        {"[1, 0, 0, 1]", {1.f, 0.f, 0.f, 1.f}, R"("#FF0000")", false},
        {"[0, 0, 1]", {0.f, 0.f, 1.f, 1.f}, R"("#0000FF")", false},
        {"[0.3, 0.5, 2, 1]", {0.3f, 0.5f, 2.f, 1.f}, "[0.30000001192092896,0.5,2.0,1.0]", false},
        {R"("red")", {}, nullptr, true},
        {"[1, 0]", {}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        LoadContext ctx("colours.json");
        Colour v;
        FieldCodec<Colour>::load(v, Json::parse(c.json), ctx);
        EXPECT_EQ(ctx.errorCount() > 0, c.error);
        // Bad cases have no saved text to compare, so they end here.
        if (c.error) {
            EXPECT_EQ(v, Colour{}) << "bad input keeps the default";
            continue;
        }
        EXPECT_EQ(v, c.loaded);
        SaveContext save;
        Json saved = FieldCodec<Colour>::save(v, save);
        EXPECT_EQ(saved.dump(), c.saved);
        // Loading the saved form must give back exactly the same floats, hence plain equality
        // rather than a tolerance.
        Colour back;
        FieldCodec<Colour>::load(back, saved, ctx);
        EXPECT_EQ(back, v);
    }
}

const char* kCrate = R"({"name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "Box",
    "material": {"colour": "#804020", "texture": "Textures/Road.png",
                 "offsets": [{"property": "_MainTex", "offset": [0, 0.25]}]}}]})";

// Instances start out reading the template's material; the first change through one renderer gives
// it a material of its own. The test then looks for leaks in three places: the sibling instance,
// the template, and a clone taken after the change.
TEST_F(MediaTest, AMaterialInstanceChangesOnlyItsOwnRenderer) {
    t.writeContent("Props/Crate.json", kCrate);
    SceneObject* a = t.host.instantiate("Props/Crate", {0, 0, 0}, kIdentityRotation);
    SceneObject* b = t.host.instantiate("Props/Crate", {2, 0, 0}, kIdentityRotation);
    auto* ra = a->getComponent<MeshRenderer>();
    auto* rb = b->getComponent<MeshRenderer>();
    EXPECT_EQ(ra->textureOffset("_MainTex"), Vec2(0, 0.25f)) << "clones start with the template's values";
    EXPECT_FALSE(ra->hasOwnMaterial());

    // The read above left the renderer without its own material; this write creates it. The new
    // copy has to keep the rest of the template's values.
    ra->setTextureOffset("_MainTex", {0.5f, 0.f});
    ra->ownMaterial().colour = Colour{0, 0, 1, 1};
    ra->setTextureOffset("_DetailTex", {1.f, 1.f});
    EXPECT_TRUE(ra->hasOwnMaterial());
    EXPECT_EQ(ra->textureOffset("_MainTex"), Vec2(0.5f, 0.f));
    EXPECT_EQ(ra->textureOffset("_DetailTex"), Vec2(1.f, 1.f));
    EXPECT_EQ(rb->textureOffset("_MainTex"), Vec2(0, 0.25f));
    EXPECT_EQ(rb->textureOffset("_DetailTex"), Vec2(0.f)) << "an unset property reads as zero";
    EXPECT_EQ(rb->material().colour, (Colour{128 / 255.f, 64 / 255.f, 32 / 255.f, 1.f}));
    // Asks for the template again after the edits, because a write that reached it would also
    // alter later instances.
    auto* proto = t.host.resources().loadTemplate("Props/Crate")->getComponent<MeshRenderer>();
    EXPECT_EQ(proto->textureOffset("_MainTex"), Vec2(0, 0.25f)) << "the template is untouched";
    SceneObject* c = t.host.clone(*a);
    EXPECT_EQ(c->getComponent<MeshRenderer>()->textureOffset("_MainTex"), Vec2(0.5f, 0.f))
        << "a clone of a live object copies its current material";
}

// The listed names select built-in shapes, and a file path does not. Shadows are on without being
// asked for.
TEST_F(MediaTest, MeshNamesArePrimitivesOrFiles) {
    SceneObject* o = t.host.createObject("M");
    auto* r = o->addComponent<MeshRenderer>();
    for (const char* p : {"Box", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Cone", "Wedge"}) {
        r->setMesh(p);
        EXPECT_TRUE(r->isPrimitive()) << p;
    }
    r->setMesh("Models/Car.obj");
    EXPECT_FALSE(r->isPrimitive());
    EXPECT_TRUE(r->castShadows());
}

// Cameras queue in the order they were enabled and the front one is main. Disabling removes a
// camera from the queue, so enabling it again puts it at the back.
TEST_F(MediaTest, MainCameraIsTheFirstEnabledOneAndProjectsForward) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = t.host.createObject("First")->addComponent<Camera>();
    auto* second = t.host.createObject("Second")->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->setEnabled(true);
    EXPECT_EQ(Camera::main(), second) << "re-enabling puts it behind";
    // With the second camera gone the re-enabled first one moves up, which shows that destruction
    // also takes a camera out of the queue.
    t.host.destroyImmediate(&second->object());
    EXPECT_EQ(Camera::main(), first);

    EXPECT_EQ(first->fieldOfView(), 60.f);
    EXPECT_EQ(first->nearPlane(), 0.3f);
    EXPECT_EQ(first->farPlane(), 1000.f);
    Vec2 px(-1.f);
    // A point straight ahead lands in the middle of the 720x1280 screen, which also fixes +z as
    // the viewing direction.
    EXPECT_TRUE(first->worldToScreen({0, 0, 10}, 720, 1280, px));
    EXPECT_EQ(px, Vec2(360, 640));
    // Half of the 60 degree view is 30 degrees, so at distance 10 the upper edge lies 10 * tan(30)
    // = 5.77 up. It maps to y = 0: the field of view is vertical and screen y grows downwards.
    EXPECT_TRUE(first->worldToScreen({0, 10.f * std::tan(glm::radians(30.f)), 10}, 720, 1280, px));
    EXPECT_NEAR(px.y, 0.f, 1e-3f) << "the top edge of a 60 degree view";
    Vec2 untouched(-1.f);
    // A point behind the camera is rejected and the output keeps its earlier value, so callers
    // must check the result before using it.
    EXPECT_FALSE(first->worldToScreen({0, 0, -5}, 720, 1280, untouched));
    EXPECT_EQ(untouched, Vec2(-1.f));
}

// Forward is +z when unrotated, so a pitch of 90 degrees turns it to -y. The tolerance absorbs
// rounding in the rotation.
TEST_F(MediaTest, LightShinesAlongItsNodesForward) {
    SceneObject* sun = build(R"([{"name": "Sun", "rotation": [90, 0, 0],
        "components": [{"type": "DirectionalLight", "intensity": 1.2, "ambientColour": "#404040"}]}])");
    auto* light = sun->getComponent<DirectionalLight>();
    EXPECT_EQ(DirectionalLight::main(), light);
    EXPECT_NEAR(light->direction().y, -1.f, 1e-5f) << "pitched 90 degrees down";
    EXPECT_FLOAT_EQ(light->intensity(), 1.2f);
}

}  // namespace
