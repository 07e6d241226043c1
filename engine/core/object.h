#pragma once
// Scene objects, their nodes and their components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/maths.h"
#include "engine/core/pool.h"
#include "engine/core/type_info.h"

namespace engine {

class Host;
class Scene;
class Collider;
class RigidBody;
class Routine;
struct RoutineHandle;

// The placement of a scene object: local position, rotation and scale under a parent node.
class Node {
public:
    SceneObject& object() const { return *object_; }

    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    void setPositionAndRotation(const Vec3& world, const Quat& rotation);
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);
    // World scale, ignoring skew from rotated non-uniform parents.
    Vec3 lossyScale() const;

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Node* parent() const { return parent_; }
    int childCount() const { return int(children_.size()); }
    Node* child(int index) const { return index >= 0 && index < childCount() ? children_[size_t(index)] : nullptr; }
    int siblingIndex() const;
    // Moves under `parent` (nullptr: to the scene's roots). keepWorld keeps the world placement,
    // otherwise the local placement stays and the world one follows the new parent.
    void setParent(Node* parent, bool keepWorld = true);
    // A descendant by a path of child names "A/B/C"; "Name[2]" picks the third child of that name.
    Node* find(std::string_view path) const;
    bool isChildOf(const Node& ancestor) const;

    // Grows whenever the world placement of this node changes (also through a parent).
    uint32_t version() const { return uint32_t(placementStamp()); }

private:
    friend class SceneObject;
    friend class Host;
    // Takes a new placement stamp; the node's descendants see it through placementStamp().
    void markDirty();
    // The newest stamp on the way to the root: when the world placement last changed.
    uint64_t placementStamp() const;
    static uint64_t nextStamp();
    SceneObject* object_ = nullptr;
    Node* parent_ = nullptr;
    std::vector<Node*, pool::Allocator<Node*>> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{kIdentityRotation};
    Vec3 localScale_{1.f};
    mutable Mat4 world_{1.f};
    // Stamps come from one counter that only grows, so marking a node touches none of its
    // descendants (a moved root of a deep tree costs the same as a leaf).
    uint64_t stamp_ = nextStamp();
    mutable uint64_t worldStamp_ = 0;  // the placement world_ was computed for
    // The world rotation and scale of a node with a parent, kept the same way: each is the parent's
    // times the local one, and a deep tree would otherwise multiply its way up on every call.
    mutable Quat worldRotation_{kIdentityRotation};
    mutable Vec3 worldScale_{1.f};
    mutable uint64_t rotationStamp_ = 0, scaleStamp_ = 0;
};

// What a trigger volume reports. The pointers are valid during the call only.
struct TriggerEvent {
    Collider* self = nullptr;
    Collider* other = nullptr;
    SceneObject* otherObject = nullptr;
};

// What a contact reports. The pointers are valid during the call only.
struct ContactEvent {
    Collider* self = nullptr;
    Collider* other = nullptr;
    SceneObject* otherObject = nullptr;
    RigidBody* otherBody = nullptr;
    Vec3 point{0.f};
};

// Base of every component. Hooks run in this order: onCreate (when added or cloned, once the
// object is active), onEnable, start (once, before the first fixed step or frame), fixedUpdate
// and update and lateUpdate, onDisable, onDestroy. All on the main thread.
class Component {
public:
    ENGINE_POOLED_ALLOCATION
    virtual ~Component();
    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }

    SceneObject& object() const { return *object_; }
    Node& node() const;
    Host& host() const;
    Handle handle() const { return handle_; }
    bool destroyed() const { return destroyed_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Runs the named operation now. Logs an error and returns false when the class has none.
    bool invoke(std::string_view operation);
    // Schedules the named operation after `delay` seconds of game time. The call dies with the
    // component. Logs an error and returns false when the class declares no such operation.
    bool schedule(std::string_view operation, float delay);
    // Cancels every pending call of that operation on this component.
    void cancelScheduled(std::string_view operation);
    bool isScheduled(std::string_view operation) const;
    // Game seconds until the earliest pending call of that operation, or a negative value.
    double scheduledIn(std::string_view operation) const;
    void cancelAllScheduled();

    // Starts a routine owned by this component: its first step runs at once, up to its first
    // wait. It stops when stopped by handle, when the component is destroyed or its object is
    // deactivated.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

protected:
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void onDestroy() {}

public:
    // Called by the host's loops; components override the ones they need.
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    // Trigger and contact hooks: delivered in the fixed step, after the physics step. A handler
    // may destroy the other object or its own.
    virtual void onTriggerEnter(const TriggerEvent&) {}
    virtual void onTriggerExit(const TriggerEvent&) {}
    virtual void onContact(const ContactEvent&) {}

private:
    friend class Host;
    friend class SceneObject;
    friend class CloneContext;
    template <class T>
    friend T* detail::resolveRef(Handle);
    SceneObject* object_ = nullptr;
    Handle handle_;
    bool enabled_ = true;
    bool created_ = false;   // onCreate ran
    bool started_ = false;   // start ran or is queued
    bool live_ = false;      // onEnable ran without a matching onDisable
    bool destroyed_ = false;
    int fixedIndex_ = -1, updateIndex_ = -1, lateIndex_ = -1;
    int routineCount_ = 0;
    Component* cloneTwin_ = nullptr;
};

// A named thing in a scene: one node, a tag, an active flag and any number of components.
class SceneObject {
public:
    ENGINE_POOLED_ALLOCATION
    using ComponentList = std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>>;
    ~SceneObject();
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Switches the object on or off; components below get onEnable/onDisable, and routines of
    // components that go off stop.
    void setActive(bool active);

    Node& node() { return node_; }
    const Node& node() const { return node_; }
    Host& host() const { return *host_; }
    Scene* scene() const { return scene_; }
    Handle handle() const { return handle_; }
    bool destroyed() const { return destroyed_; }

    const ComponentList& components() const { return components_; }
    Component* getComponent(const TypeInfo& type) const;
    template <class T>
    T* getComponent() const {
        return static_cast<T*>(getComponent(T::staticType()));
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_ && c->type().isA(T::staticType())) out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    // Self first, then children depth-first; inactive objects are skipped unless asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(findInChildren(T::staticType(), includeInactive));
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<Component*> found;
        collectInChildren(T::staticType(), includeInactive, found);
        std::vector<T*> out;
        out.reserve(found.size());
        for (auto* c : found) out.push_back(static_cast<T*>(c));
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Node* n = &node_; n; n = n->parent())
            if (auto* c = n->object().getComponent<T>()) return c;
        return nullptr;
    }
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(T::staticType()));
    }
    // Adds a component of `type`; it gets onCreate/onEnable at once when the object is active
    // in a scene. Returns nullptr for abstract classes.
    Component* addComponent(const TypeInfo& type);

private:
    friend class Host;
    friend class Node;
    friend class CloneContext;
    friend class TemplateLoader;
    template <class T>
    friend T* detail::resolveRef(Handle);
    SceneObject* findSelfOrChild(bool includeInactive);
    Component* findInChildren(const TypeInfo& type, bool includeInactive) const;
    void collectInChildren(const TypeInfo& type, bool includeInactive, std::vector<Component*>& out) const;

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    Node node_;
    ComponentList components_;
    Host* host_ = nullptr;
    Scene* scene_ = nullptr;  // null for template prototypes
    Handle handle_;
    SceneObject* cloneTwin_ = nullptr;
    size_t storeIndex_ = 0;
};

namespace detail {
template <class T>
T* resolveRef(Handle h) {
    void* p = handleTable().get(h);
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return static_cast<SceneObject*>(p);
    } else if constexpr (std::is_same_v<T, Node>) {
        return &static_cast<SceneObject*>(p)->node();
    } else {
        static_assert(std::is_base_of_v<Component, T>, "Ref targets a scene object, a node or a component");
        return static_cast<T*>(static_cast<Component*>(p));
    }
}
}  // namespace detail

template <class T>
Ref<T>::Ref(T* target) {
    if (!target) return;
    if constexpr (std::is_same_v<T, Node>)
        handle_ = target->object().handle();
    else
        handle_ = target->handle();
}

// Member-pointer introspection for the field tables.
template <class M>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
    using Owner = C;
    using Value = V;
};

}  // namespace engine
