/*
 * Texture offsets kept per material property, main camera and light lookup, and projection of
 * world points to pixels. Cameras and lights join a per-type list when enabled and leave it when
 * disabled; main() searches that list for the current host. A renderer's offset writes go through
 * ownMaterial(), which flags the material as its own, while reads leave the flag alone.
 */
#include "engine/media/render.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/enabled_list.h"

namespace engine {

Vec2 Material::textureOffset(const std::string& property) const {
    for (auto& o : offsets)
        if (o.property == property) return o.offset;
    return Vec2(0.f);
}

void Material::setTextureOffset(const std::string& property, Vec2 offset) {
    // Overwriting in place keeps one entry per property; the getter returns the first match, so an
    // appended duplicate would never be read.
    for (auto& o : offsets)
        if (o.property == property) {
            o.offset = offset;
            return;
        }
    offsets.push_back({property, offset});
}

bool MeshRenderer::isPrimitive() const {
    static const char* const kPrimitives[] = {"Box", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Cone", "Wedge"};
    return std::any_of(std::begin(kPrimitives), std::end(kPrimitives), [&](const char* p) { return mesh_ == p; });
}

Material& MeshRenderer::ownMaterial() {
    // Materials are held by value, so the instance is already separate; the flag tells the
    // renderer it may no longer share draw state with the template's other clones.
    ownMaterial_ = true;
    return material_;
}

void MeshRenderer::setTextureOffset(const std::string& property, Vec2 offset) {
    ownMaterial().setTextureOffset(property, offset);
}

Vec2 MeshRenderer::textureOffset(const std::string& property) const { return material_.textureOffset(property); }

using media_detail::EnabledList;

// The earliest enabled camera still active wins, and re-enabling one moves it to the back; nullptr
// without a host.
Camera* Camera::main() { return EnabledList<Camera>::first(Host::currentOrNull()); }
void Camera::onEnable() { EnabledList<Camera>::add(this); }
void Camera::onDisable() { EnabledList<Camera>::remove(this); }

void Camera::setClipPlanes(float nearPlane, float farPlane) {
    if (nearPlane <= 0.f || farPlane <= nearPlane) {
        log::warn("Camera on '" + object().name() + "': clip planes must satisfy 0 < near < far; kept");
        return;
    }
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
}

bool Camera::worldToScreen(const Vec3& world, int width, int height, Vec2& pixel) const {
    if (width <= 0 || height <= 0) return false;
    Vec3 local = glm::inverse(node().rotation()) * (world - node().position());
    // Rejects points level with or behind the camera before the divisions by local.z; pixel stays
    // untouched.
    if (local.z <= 1e-6f) return false;
    // The field of view is vertical, as only x is divided by aspect.
    float f = 1.f / std::tan(glm::radians(fieldOfView_) * 0.5f);
    float aspect = float(width) / float(height);
    float ndcX = local.x * f / (aspect * local.z);
    float ndcY = local.y * f / local.z;
    // At 90 degrees on 720x1280, local (1, 1, 2) lands on (680, 320); off-screen points also
    // return true.
    pixel = Vec2((ndcX * 0.5f + 0.5f) * float(width), (0.5f - ndcY * 0.5f) * float(height));
    return true;
}

DirectionalLight* DirectionalLight::main() { return EnabledList<DirectionalLight>::first(Host::currentOrNull()); }
void DirectionalLight::onEnable() { EnabledList<DirectionalLight>::add(this); }
void DirectionalLight::onDisable() { EnabledList<DirectionalLight>::remove(this); }

}  // namespace engine
