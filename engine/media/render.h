#pragma once
// What the renderer draws in the world: meshes, sprites, the camera and the sun light.
// The components only hold state; the platform's adapter reads them every frame.
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/colour.h"

namespace engine {

// A texture offset (scrolling) applied to one texture property of a material, e.g. "_MainTex".
struct TextureOffset {
    ENGINE_RECORD(TextureOffset);
    std::string property;
    Vec2 offset{0.f};
    static void describe(RecordBuilder<TextureOffset>& t) {
        SERIALIZED(property);
        SERIALIZED(offset);
    }
};

// Surface values of a mesh: tint, optional texture, texture offsets, lighting on or off.
struct Material {
    ENGINE_RECORD(Material);
    Colour colour;
    std::string texture;
    std::vector<TextureOffset> offsets;
    bool unlit = false;
    static void describe(RecordBuilder<Material>& t) {
        SERIALIZED(colour);
        SERIALIZED(texture);
        SERIALIZED(offsets);
        SERIALIZED(unlit);
    }
    // The offset of `property` (zero when unset). "" means the main texture.
    Vec2 textureOffset(const std::string& property) const;
    void setTextureOffset(const std::string& property, Vec2 offset);
};

// Draws a mesh at its node. `mesh` is a unit primitive ("Box", "Sphere", "Cylinder", "Capsule",
// "Plane", "Quad", "Cone", "Wedge") or a mesh file path under the content folder.
class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::mesh_>("mesh");
        t.template field<&Self::material_>("material");
        t.template field<&Self::castShadows_>("castShadows");
    }
    const std::string& mesh() const { return mesh_; }
    void setMesh(std::string mesh) { mesh_ = std::move(mesh); }
    // True when `mesh` names one of the unit primitives.
    bool isPrimitive() const;

    // The material as loaded or cloned. Renderers cloned from one template start with the same
    // values; reading never separates them.
    const Material& material() const { return material_; }
    // This renderer's own material: changes through it affect this renderer only.
    Material& ownMaterial();
    // True once ownMaterial() was asked for (the renderer may then stop batching it).
    bool hasOwnMaterial() const { return ownMaterial_; }
    // Offsets on the own material.
    void setTextureOffset(const std::string& property, Vec2 offset);
    Vec2 textureOffset(const std::string& property) const;

    bool castShadows() const { return castShadows_; }
    void setCastShadows(bool cast) { castShadows_ = cast; }

private:
    std::string mesh_ = "Box";
    Material material_;
    bool castShadows_ = true;
    bool ownMaterial_ = false;
};

// Draws a flat sprite (a texture path) facing along the node's forward axis.
class SpriteRenderer : public Component {
    ENGINE_COMPONENT(SpriteRenderer, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::sprite_>("sprite");
        t.template field<&Self::colour_>("colour");
    }
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string sprite) { sprite_ = std::move(sprite); }
    const Colour& colour() const { return colour_; }
    void setColour(const Colour& c) { colour_ = c; }

private:
    std::string sprite_;
    Colour colour_;
};

// A perspective camera looking along its node's forward (+z) with the node's up.
class Camera : public Component {
    ENGINE_COMPONENT(Camera, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::fieldOfView_>("fieldOfView");
        t.template field<&Self::nearPlane_>("nearPlane");
        t.template field<&Self::farPlane_>("farPlane");
        t.template field<&Self::clearColour_>("clearColour");
    }
    // The first enabled camera (in the order they were enabled) of the running host, or nullptr.
    static Camera* main();

    // Vertical field of view in degrees.
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearPlane() const { return nearPlane_; }
    float farPlane() const { return farPlane_; }
    void setClipPlanes(float nearPlane, float farPlane);
    const Colour& clearColour() const { return clearColour_; }
    void setClearColour(const Colour& c) { clearColour_ = c; }

    // Screen pixels (top-left origin) of a world point for a screen of width x height; false,
    // leaving `pixel` untouched, when the point is behind the camera.
    bool worldToScreen(const Vec3& world, int width, int height, Vec2& pixel) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float fieldOfView_ = 60.f;
    float nearPlane_ = 0.3f;
    float farPlane_ = 1000.f;
    Colour clearColour_{0.19f, 0.3f, 0.47f, 1.f};
};

// The sun: parallel light travelling along the node's forward, plus the ambient colour.
class DirectionalLight : public Component {
    ENGINE_COMPONENT(DirectionalLight, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::colour_>("colour");
        t.template field<&Self::intensity_>("intensity");
        t.template field<&Self::ambientColour_>("ambientColour");
    }
    // The first enabled light of the running host, or nullptr.
    static DirectionalLight* main();

    const Colour& colour() const { return colour_; }
    void setColour(const Colour& c) { colour_ = c; }
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = i; }
    const Colour& ambientColour() const { return ambientColour_; }
    void setAmbientColour(const Colour& c) { ambientColour_ = c; }
    // The direction the light travels: the node's forward.
    Vec3 direction() const { return node().forward(); }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Colour colour_;
    float intensity_ = 1.f;
    Colour ambientColour_{0.35f, 0.35f, 0.35f, 1.f};
};

}  // namespace engine
