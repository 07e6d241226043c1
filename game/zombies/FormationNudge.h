#pragma once
// The overlap step of laying out a formation, shared by the group and its editing helper.
#include <vector>

#include "engine/core/maths.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"

inline engine::SceneObject* FormationObjectOf(engine::SceneObject* o) { return o; }
inline engine::SceneObject* FormationObjectOf(engine::Component* c) { return c ? &c->object() : nullptr; }

// Moves `current` by `distance` along the unit vector of the average of (current - other) over
// the zombies in `others` whose collider bounds meet its own (not at all when that average has
// length 1e-5 or less). False, nothing moved, when `current` has no collider or meets none.
template <typename Ref>
bool NudgeFromOverlaps(engine::SceneObject& current, const std::vector<Ref>& others, float distance) {
    const engine::Collider* mine = current.getComponent<engine::Collider>();
    if (!mine) return false;
    const engine::Bounds bounds = mine->bounds();
    engine::Vec3 sum(0.f);
    int n = 0;
    for (const Ref& ref : others) {
        engine::SceneObject* other = FormationObjectOf(ref.get());
        if (!other || other == &current) continue;
        const engine::Collider* theirs = other->getComponent<engine::Collider>();
        if (!theirs || !bounds.intersects(theirs->bounds())) continue;
        sum += current.node().position() - other->node().position();
        ++n;
    }
    if (n == 0) return false;
    const engine::Vec3 mean = sum / float(n);
    const float len = glm::length(mean);
    const engine::Vec3 step = len > 1e-5f ? mean / len : engine::Vec3(0.f);
    current.node().setPosition(current.node().position() + step * distance);
    return true;
}
