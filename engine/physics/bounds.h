#pragma once
// World-space axis-aligned boxes, as colliders report them.
#include "engine/core/maths.h"

namespace engine {

// An axis-aligned box given by its centre and its half size along each axis.
struct Bounds {
    Vec3 center{0.f};
    Vec3 extents{0.f};

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    // True when the two boxes overlap or touch.
    bool intersects(const Bounds& other) const {
        const Vec3 d = glm::abs(center - other.center);
        const Vec3 reach = extents + other.extents;
        return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
    }
    // True when the point lies inside the box or on its surface.
    bool contains(const Vec3& point) const {
        const Vec3 d = glm::abs(point - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
};

}  // namespace engine
