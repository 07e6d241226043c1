// The operations of objects, nodes and components that act through the host: activation,
// enabling, adding components, scheduled calls and routines.
#include <algorithm>

#include "engine/core/object.h"
#include "engine/host/host.h"
#include "engine/log/log.h"

namespace engine {

// ---------------- Node ----------------

void Node::setParent(Node* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Reparenting under itself or a descendant would make the node chain a loop, so the move is
    // refused before anything changes.
    if (parent && (parent == this || parent->isChildOf(*this))) {
        log::error("node: cannot move '" + object_->name() + "' under its own descendant");
        return;
    }
    // World values are read while the old parent is still linked; once the links change, they
    // would answer for the new parent and keepWorld would have nothing to restore.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    Scene* scene = object_->scene_;
    // A node in a scene is listed either in its parent's children_ or in the scene's roots_, so it
    // leaves one list before it joins the other.
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (scene) {
        std::erase(scene->roots_, object_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (scene) {
        scene->roots_.push_back(object_);
    }
    if (parent_ && parent_->object_->scene_ != scene) {
        // A child lives in its parent's scene.
        std::vector<Node*> stack{this};
        // Each object holds its own scene_ pointer, so the whole subtree is visited. A node moved
        // to no parent keeps the scene it had.
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            n->object_->scene_ = parent_->object_->scene_;
            for (Node* c : n->children_) stack.push_back(c);
        }
    }
    if (keepWorld) {
        Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.f);
        // World scale 6 under a parent scale of 2 gives local scale 3. On an axis where the
        // parent's scale is 0 there is nothing to divide by, so the world value becomes the local
        // one.
        localScale_ = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
        markDirty();
        setPosition(worldPos);
        setRotation(worldRot);
    } else {
        markDirty();
    }
    if (object_->host_ && object_->scene_) {
        bool parentActive = !parent_ || parent_->object_->activeInHierarchy_;
        // An active object moved under an inactive parent has parentActive false against
        // activeInHierarchy_ true, so the host is called; between two active parents nothing
        // differs and the call is skipped. The object's own switch is passed on unchanged.
        if (parentActive != object_->activeInHierarchy_ || (parentActive && object_->activeSelf_ != object_->activeInHierarchy_))
            object_->host_->setObjectActive(*object_, object_->activeSelf_);
    }
}

// ---------------- Component ----------------

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    object_->host().setComponentEnabled(*this, enabled);
}

bool Component::schedule(std::string_view operation, float delay) {
    const OperationInfo* op = type().findOperation(operation);
    // An unknown name is reported even on a destroyed component, because this test comes first.
    if (!op) {
        log::error(type().name + " on '" + object_->name() + "': no operation named '" + std::string(operation) +
                   "' to schedule");
        return false;
    }
    if (destroyed_) return false;
    host().scheduledCalls().add(handle_, op, host().time().dueAfter(delay));
    return true;
}

void Component::cancelScheduled(std::string_view operation) { host().scheduledCalls().cancel(handle_, operation); }

bool Component::isScheduled(std::string_view operation) const {
    return host().scheduledCalls().pending(handle_, operation);
}

double Component::scheduledIn(std::string_view operation) const {
    const double due = host().scheduledCalls().due(handle_, operation);
    // Due at 12.5 with the clock at 10 gives 2.5; a call already overdue gives 0, and -1 means
    // that none is pending.
    return due < 0.0 ? -1.0 : std::max(0.0, due - host().time().time());
}

void Component::cancelAllScheduled() { host().scheduledCalls().cancelAll(handle_); }

RoutineHandle Component::startRoutine(Routine routine) {
    // The same warning also covers a destroyed component and an object outside every scene, such
    // as a template prototype. The caller gets an empty handle.
    if (destroyed_ || !object_->activeInHierarchy() || !object_->scene()) {
        log::warn(type().name + " on '" + object_->name() + "': a routine cannot start while the object is inactive");
        return {};
    }
    return host().routines().start(std::move(routine), handle_);
}

void Component::stopRoutine(RoutineHandle h) { host().routines().stop(h); }
void Component::stopAllRoutines() { host().routines().stopAllOf(handle_); }

// ---------------- SceneObject ----------------

void SceneObject::setActive(bool active) {
    // Without a host only the object's own flag is stored; activeInHierarchy_ stays as it was.
    if (!host_) {
        activeSelf_ = active;
        return;
    }
    host_->setObjectActive(*this, active);
}

Component* SceneObject::addComponent(const TypeInfo& type) {
    // A type without a create function counts as abstract. For other types the object must already
    // have a host, which receives the new instance.
    if (!type.create) {
        log::error("cannot add " + type.name + " to '" + name_ + "': the class is abstract");
        return nullptr;
    }
    return host_->attachComponent(*this, type.create());
}

}  // namespace engine
