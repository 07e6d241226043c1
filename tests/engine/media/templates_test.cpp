/*
 * Round-trips one large template through loading, saving and cloning, to catch fields that a
 * component loads but does not save, or loses when copied. The hand-written text is loaded and
 * saved once to get its canonical JSON; that result is then the reference for a reloaded copy and
 * for a live clone. Spot checks on the JSON and on the clone's components follow, because
 * comparing two saves can't reveal a value that was dropped on the first load.
 */
#include <gtest/gtest.h>

#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "media_fixture.h"

using namespace engine;
using media_testing::MediaTest;

namespace {

// Every media component with values away from their defaults, written the way people write them
// (hex colours, Euler rotations, enum names); saving gives the canonical form.
const char* kEverything = R"({"name": "Showcase", "components": [
    {"type": "Clicker"},
    {"type": "MeshRenderer", "mesh": "Wedge", "castShadows": false,
     "material": {"colour": "#336699", "texture": "Textures/Crate.png", "unlit": true,
                  "offsets": [{"property": "_MainTex", "offset": [0.5, 0.25]}]}},
    {"type": "SpriteRenderer", "sprite": "Sprites/Star.png", "colour": [1, 0.5, 0.25, 0.75]},
    {"type": "Camera", "fieldOfView": 50, "nearPlane": 0.5, "farPlane": 400, "clearColour": "#102030"},
    {"type": "DirectionalLight", "colour": "#FFEEDD", "intensity": 0.9, "ambientColour": "#202020"},
    {"type": "ParticleEffect", "burstCount": 7, "rate": 3, "lifetime": 0.8, "speed": 4, "spread": 25, "gravity": 9.8,
     "colourStart": "#FFFF00", "colourEnd": "#FF000000", "sizeStart": 0.4, "sizeEnd": 0.05, "loop": true,
     "playOnEnable": false, "duration": 2, "maxParticles": 64},
    {"type": "AudioSource", "clip": "Sounds/Button", "volume": 0.6, "loop": true, "playOnEnable": false},
    {"type": "Animator", "speed": 1.5,
     "clips": [{"name": "Spin", "length": 2, "loop": true,
                "tracks": [{"path": "Hud", "keys": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 1, "rotation": [0, 180, 0], "scale": [2, 2, 2]}]}],
                "events": [{"time": 1, "operation": "Hit"}]}],
     "layers": [{"name": "Base", "weight": 1, "defaultState": "Spin",
                 "states": [{"name": "Spin", "clip": "Spin", "speed": 2, "loop": true}],
                 "transitions": [{"trigger": "Again", "from": "Spin", "to": "Spin", "duration": 0.25}]}]},
    {"type": "ClipPlayer", "defaultClip": "Bob", "playOnEnable": false,
     "clips": [{"name": "Bob", "length": 1, "tracks": [{"keys": [{"time": 0.5, "position": [0, 1, 0]}]}]}]}],
  "children": [
    {"name": "Hud", "components": [{"type": "Canvas", "screenSpace": false, "referenceWidth": 300, "referenceHeight": 150, "sortOrder": 2},
                                   {"type": "Group", "alpha": 0.5, "interactable": false, "blocksTouches": false}],
     "children": [
       {"name": "Label", "components": [
          {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [10, -60], "offsetMax": [-10, -10], "pivot": [0.5, 1], "safeArea": true},
          {"type": "TextLabel", "text": "Score: 0", "fontSize": 48, "colour": "#FFFFFF", "alignment": "Right", "bold": true}]},
       {"name": "Bar", "components": [
          {"type": "UiRect"},
          {"type": "Image", "sprite": "Sprites/Bar.png", "colour": "#00FF56", "fillMethod": "Horizontal", "fillAmount": 0.3, "blocksTouches": false},
          {"type": "Button", "interactable": false, "onClick": {"target": ".", "component": "Clicker", "operation": "Hit"}}]}]}]})";

// When a media component gains a field, give it a non-default value in the template above so that
// this test covers it.
TEST_F(MediaTest, ATemplateOfEveryComponentLoadsClonesAndSavesUnchanged) {
    // Captures errors for the whole test, so the second check of the log also covers the reload
    // and the clone.
    LogCapture log;
    t.writeContent("Showcase.json", kEverything);
    SceneObject* proto = t.host.resources().loadTemplate("Showcase");
    ASSERT_NE(proto, nullptr);
    // The message after << is evaluated just on failure, when the list has an entry, so front() is
    // not called on an empty list.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();

    // The reference is this first save and not the source text, whose hex colours and Euler angles
    // may be spelled differently once saved.
    Json first = saveTree(*proto);
    t.writeContent("Saved.json", first.dump(2));
    SceneObject* again = t.host.resources().loadTemplate("Saved");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(saveTree(*again), first) << "save, load, save";

    SceneObject* live = t.host.clone(*again);
    EXPECT_EQ(saveTree(*live), first) << "a clone saves like its template";
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();

    // Spot checks that the values really arrived (a round trip of defaults would also agree).
    auto& components = first["components"];
    // Indices follow the order in the template: 0 is the Clicker, 1 the MeshRenderer, 2 the
    // SpriteRenderer.
    EXPECT_EQ(components[1]["material"]["colour"], "#336699");
    // Stays an array because 0.5 * 255 = 127.5 has no exact hex digit pair.
    EXPECT_EQ(components[2]["colour"], Json::array({1.0, 0.5, 0.25, 0.75}));
    EXPECT_EQ(first["children"][0]["children"][0]["components"][1]["alignment"], "Right");
    auto* button = live->node().find("Hud/Bar")->object().getComponent<Button>();
    // The template writes this target as ".", which has to resolve to the root carrying the
    // Clicker, not to the button's own object. Cloning must redirect it, or pressing the clone's
    // button would act on the template.
    EXPECT_EQ(button->onClick().target.get(), live) << "the clone's handler points at the clone";
    auto* image = live->node().find("Hud/Bar")->object().getComponent<Image>();
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.3f);
    EXPECT_EQ(image->fillMethod(), FillMethod::Horizontal);
    auto* animator = live->getComponent<Animator>();
    // Guards the dereferences below.
    ASSERT_NE(animator->findClip("Spin"), nullptr);
    // The first key sets just a rotation and the second adds a scale. A key part that came back
    // filled with a default would make the animation drive a property its author left alone.
    EXPECT_FALSE(animator->findClip("Spin")->tracks[0].keys[0].scale.has_value()) << "unset key parts stay unset";
    EXPECT_TRUE(animator->findClip("Spin")->tracks[0].keys[1].scale.has_value());
}

}  // namespace
