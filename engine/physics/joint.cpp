/*
 * Forwards a joint's life cycle and changes to the physics world, which does the actual joining;
 * state_ tells whether the joint is known there.
 */
#include "engine/physics/joint.h"

#include "engine/physics/rigid_body.h"
#include "engine/physics/world.h"

namespace engine {

using physics_detail::worldOf;

const std::vector<std::pair<int, const char*>>& EnumNames<JointType>::names() {
    static const std::vector<std::pair<int, const char*>> names = {
        {int(JointType::Point), "Point"}, {int(JointType::Hinge), "Hinge"}, {int(JointType::ConeTwist), "ConeTwist"}};
    return names;
}

void Joint::onEnable() {
    if (auto* w = worldOf(*this)) w->addJoint(*this);
}

void Joint::onDisable() {
    if (!state_) return;
    if (auto* w = worldOf(*this)) w->removeJoint(*this);
}

void Joint::setConnectedBody(RigidBody* body) {
    connectedBody_ = Ref<RigidBody>(body);
    // The stored frames belong to the former body, so they are invalidated before the world is
    // told.
    framesTaken_ = false;
    if (state_)
        if (auto* w = worldOf(*this)) w->jointChanged(*this);
}

bool Joint::isActing() const {
    if (!state_) return false;
    auto* w = worldOf(*this);
    // Having state is not enough; the world decides whether the joint currently acts.
    return w && w->jointActing(*this);
}

}  // namespace engine
