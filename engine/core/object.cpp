/*
 * Works out where nodes stand in the world from their local values and parent chain, and searches
 * the tree for nodes and components. A setter only stores local values and stamps its node from
 * one shared counter. World matrix, rotation and scale are computed on reading and cached with the
 * newest stamp of the chain, so a move costs nothing for the nodes below until they are read.
 * Since const readers write these caches, reads count as writes where threads are concerned.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <charconv>

#include "engine/core/scene.h"
#include "engine/log/log.h"

namespace engine {

// ---------------- Node ----------------

uint64_t Node::nextStamp() {
    static uint64_t last = 0;
    return ++last;
}

// The newest stamp on the way up to the root identifies the current placement: with 5 here, 9 on
// the parent and 7 above it, the result is 9, and moving the top node next makes it larger than 9.
// Whatever changes parent_ must stamp the node too, since a new parent with older stamps would
// leave the result unchanged.
uint64_t Node::placementStamp() const {
    uint64_t newest = stamp_;
    for (const Node* n = parent_; n; n = n->parent_) newest = std::max(newest, n->stamp_);
    return newest;
}

const Mat4& Node::localToWorld() const {
    const uint64_t stamp = placementStamp();
    if (worldStamp_ != stamp) {
        // Applied right to left: scale, rotate, then translate. With scale 2, no rotation and
        // position (5,0,0), the local point (1,0,0) lands at (7,0,0).
        Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1.f), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        worldStamp_ = stamp;
    }
    return world_;
}

Vec3 Node::position() const { return Vec3(localToWorld()[3]); }

void Node::setPosition(const Vec3& world) {
    // Takes the world point into the parent's space: under an unrotated, unscaled parent at
    // (10,0,0), world (12,0,0) is stored as (2,0,0). The parent's matrix must have an inverse, so
    // no scale in the chain may be zero.
    if (parent_) setLocalPosition(Vec3(glm::inverse(parent_->localToWorld()) * Vec4(world, 1.f)));
    else setLocalPosition(world);
}

Quat Node::rotation() const {
    if (!parent_) return localRotation_;
    const uint64_t stamp = placementStamp();
    if (rotationStamp_ != stamp) {
        // Composed from rotations alone rather than read out of the matrix, which also holds
        // scale.
        worldRotation_ = parent_->rotation() * localRotation_;
        rotationStamp_ = stamp;
    }
    return worldRotation_;
}

void Node::setRotation(const Quat& world) {
    // Solves parent * local = world for local. Normalising keeps rounding from drifting the
    // quaternion away from unit length; a root stores what it is given.
    if (parent_) setLocalRotation(glm::normalize(glm::inverse(parent_->rotation()) * world));
    else setLocalRotation(world);
}

void Node::setPositionAndRotation(const Vec3& world, const Quat& rotation) {
    // Both from the parent's placement, which neither changes: one pass over the subtree.
    if (parent_) {
        localPosition_ = Vec3(glm::inverse(parent_->localToWorld()) * Vec4(world, 1.f));
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * rotation);
    } else {
        localPosition_ = world;
        localRotation_ = rotation;
    }
    markDirty();
}

void Node::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markDirty();
}

void Node::setLocalRotation(const Quat& q) {
    localRotation_ = q;
    markDirty();
}

void Node::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}

Vec3 Node::lossyScale() const {
    if (!parent_) return localScale_;
    const uint64_t stamp = placementStamp();
    if (scaleStamp_ != stamp) {
        // Multiplied per axis without regard to rotation: parent (2,1,1) and child (3,1,1) give
        // (6,1,1). For a rotated child of an unevenly scaled parent this differs from the scaling
        // in localToWorld().
        worldScale_ = parent_->lossyScale() * localScale_;
        scaleStamp_ = stamp;
    }
    return worldScale_;
}

Vec3 Node::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.f)); }

Vec3 Node::inverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.f));
}

// The fresh stamp is larger than every earlier one, so it becomes the newest for this node and all
// its descendants, and their caches go stale without being visited.
void Node::markDirty() { stamp_ = nextStamp(); }

int Node::siblingIndex() const {
    if (!parent_) {
        if (!object_->scene()) return 0;
        auto& roots = object_->scene()->roots();
        return int(std::find(roots.begin(), roots.end(), object_) - roots.begin());
    }
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// Looks at any depth above the node, but a node is not a child of itself.
bool Node::isChildOf(const Node& ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == &ancestor) return true;
    return false;
}

// Splits "Wheel[2]" into the name "Wheel" and index 2; a plain "Wheel" gets index 0. Brackets
// without a number are refused.
static bool parseSegment(std::string_view seg, std::string_view& name, int& index) {
    index = 0;
    name = seg;
    if (!seg.empty() && seg.back() == ']') {
        auto open = seg.rfind('[');
        if (open == std::string_view::npos) return false;
        auto digits = seg.substr(open + 1, seg.size() - open - 2);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (r.ec != std::errc()) return false;
        name = seg.substr(0, open);
    }
    return true;
}

Node* Node::find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Skipped segments make "/A//B" the same as "A/B", and an empty path returns this node
        // itself.
        if (seg.empty() || seg == ".") continue;
        std::string_view name;
        int index;
        if (!parseSegment(seg, name, index)) return nullptr;
        const Node* next = nullptr;
        // The index counts down only on children whose name matches, so "Wheel[2]" picks the third
        // child named Wheel, whatever stands between them.
        for (Node* c : at->children_)
            if (c->object_->name() == name && index-- == 0) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Node*>(at);
}

// ---------------- Component ----------------

Component::~Component() = default;

const TypeInfo& Component::staticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        return t;
    }();
    return info;
}

Node& Component::node() const { return object_->node(); }
Host& Component::host() const { return object_->host(); }

bool Component::isActiveAndEnabled() const { return !destroyed_ && enabled_ && object_->activeInHierarchy(); }

// The result tells whether the operation exists, not how it went.
bool Component::invoke(std::string_view operation) {
    const OperationInfo* op = type().findOperation(operation);
    if (!op) {
        log::error(type().name + " on '" + object_->name() + "': no operation named '" + std::string(operation) + "'");
        return false;
    }
    op->invoke(*this);
    return true;
}

// ---------------- SceneObject ----------------

SceneObject::~SceneObject() = default;

// A destroyed component can still be in the list, so it is passed over here.
Component* SceneObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->type().isA(type)) return c.get();
    return nullptr;
}

Component* SceneObject::findInChildren(const TypeInfo& type, bool includeInactive) const {
    // An inactive object hides its whole subtree. The active flag counts only inside a scene; an
    // object outside one is searched regardless.
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (Component* c = getComponent(type)) return c;
    for (Node* child : node_.children_)
        if (Component* c = child->object_->findInChildren(type, includeInactive)) return c;
    return nullptr;
}

// Prunes like findInChildren and lists an object's components before its children's. Matches are
// appended, so what out already holds stays.
void SceneObject::collectInChildren(const TypeInfo& type, bool includeInactive, std::vector<Component*>& out) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return;
    for (auto& c : components_)
        if (!c->destroyed_ && c->type().isA(type)) out.push_back(c.get());
    for (Node* child : node_.children_) child->object_->collectInChildren(type, includeInactive, out);
}

}  // namespace engine
