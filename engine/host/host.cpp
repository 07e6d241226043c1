/*
 * Owns scene objects from creation to freeing and drives their components frame by frame. Objects
 * cloned or built from a file are linked up first and then switched on as a tree, which runs
 * onCreate and onEnable and queues start. runFrame switches scenes, takes the fixed steps, runs
 * the updates and ends with the queued destroys. Destroying runs callbacks and removes handles at
 * once, but the memory goes only when the graveyards are emptied, so raw pointers held within a
 * frame stay readable. A scene can also be built ahead in slices and swapped in by switchScene.
 */
#include "engine/host/host.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/untrusted.h"
#include "engine/host/template_io.h"
#include "engine/log/log.h"

namespace engine {
namespace {
// The host that code without a host pointer reaches. Hosts can nest: the constructor saves the one
// before it in previous_ and the destructor puts it back.
Host* g_current = nullptr;
// Loading ahead gets this much of each frame, and may overrun it by one slice (parsing the
// largest road block takes about 2 ms); a frame of the loading screen costs under a millisecond.
constexpr double kPrepareSecondsPerFrame = 0.002;

}  // namespace

Host& Host::current() {
    if (!g_current) {
        log::error("host: no host is running");
        std::abort();
    }
    return *g_current;
}
Host* Host::currentOrNull() { return g_current; }

Resources* currentResources() { return g_current ? &g_current->resources() : nullptr; }

Host::Host(HostOptions options)
    : routines_(time_),
      resources_(*this, options.contentDir.empty() ? defaultContentDir() : options.contentDir),
      activeScene_(std::make_unique<Scene>()),
      keptScene_(std::make_unique<Scene>()) {
    previous_ = g_current;
    g_current = this;
    store_ = std::make_unique<Store>(options.dataDir.empty() ? Store::defaultDataDir() : options.dataDir);
    keptScene_->name_ = "(kept)";
    // Room for what play switches on and starts (items, equipment, screens), so that it allocates
    // nothing; a level build grows them past this in its own frames.
    for (int depth = 0; depth < 4; ++depth) {
        ActivationLists& lists = activationLists_.emplace_back();
        lists.on.reserve(256);
        lists.off.reserve(256);
    }
    startQueue_.reserve(1024);
    for (ComponentList* list : {&fixedList_, &updateList_, &lateList_}) list->items.reserve(4096);
}

Host::~Host() {
    // Callbacks run by the teardown may ask for the current host, which has to be this one even if
    // another was made current since.
    g_current = this;
    // Tear down scenes with their callbacks, then prototypes silently.
    unloadActiveScene();
    // A copy, because destroyImmediate erases each root from the scene's own list.
    auto kept = keptScene_->roots_;
    for (SceneObject* o : kept) destroyImmediate(o);
    systems_.clear();
    // Whatever is still stored gets no onDestroy. Its handles are removed before the memory goes,
    // so that a Ref outliving the host resolves to null.
    for (auto& o : objects_) {
        o->destroyed_ = true;
        handleTable().remove(o->handle_);
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            handleTable().remove(c->handle_);
        }
    }
    objects_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    g_current = previous_;
}

// ---------------- objects ----------------

SceneObject* Host::newObject(std::string name, Scene* scene, bool hasParent) {
    auto obj = std::make_unique<SceneObject>();
    SceneObject* o = obj.get();
    o->name_ = std::move(name);
    o->host_ = this;
    o->scene_ = scene;
    o->node_.object_ = o;
    o->handle_ = handleTable().add(o);
    // The object's own position in objects_, which lets releaseObject take it out without a
    // search. It must be kept up to date whenever an entry moves.
    o->storeIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (scene && !hasParent) scene->roots_.push_back(o);
    return o;
}

// Takes ownership of the component. On an active object in a scene the hooks run before this
// returns, so the component may already be destroyed when the caller gets it; on a prototype or an
// inactive object they wait for activateTree or setObjectActive.
Component* Host::attachComponent(SceneObject& object, Component* component) {
    component->object_ = &object;
    // resolveRef casts the table's untyped pointer back through Component*, so the pointer stored
    // has to be a Component* as well.
    component->handle_ = handleTable().add(static_cast<Component*>(component));
    object.components_.emplace_back(component);
    if (object.scene_ && object.activeInHierarchy_) {
        // Set before the call, so that an onCreate which switches its own object or component
        // cannot run a second time.
        component->created_ = true;
        component->onCreate();
        if (!component->destroyed_ && component->enabled_ && object.activeInHierarchy_) enableComponent(*component);
    }
    return component;
}

SceneObject* Host::createObject(std::string name, Node* parent) {
    Scene* scene = parent ? parent->object().scene_ : activeScene_.get();
    SceneObject* o = newObject(std::move(name), scene);
    if (parent) o->node_.setParent(parent, false);
    // Written directly, as the new object has no components yet that would need hooks. Under a
    // prototype there is no scene, so the object stays inactive.
    o->activeInHierarchy_ = o->scene_ && (!parent || parent->object().activeInHierarchy_);
    return o;
}

// Copies one object and, by recursion, its children: links, tag, local placement and empty
// components. No hook runs and no field is copied here. Each source and its copy are appended to
// pairs, parents before children, for the second pass in cloneTree.
SceneObject* Host::cloneObject(const SceneObject& src, Scene* scene, Node* parent, ClonePairs& pairs) {
    SceneObject* dst = newObject(src.name_, scene, parent != nullptr);
    if (parent) {
        dst->node_.parent_ = parent;
        parent->children_.push_back(&dst->node_);
    }
    dst->tag_ = src.tag_;
    dst->activeSelf_ = src.activeSelf_;
    dst->node_.localPosition_ = src.node_.localPosition_;
    dst->node_.localRotation_ = src.node_.localRotation_;
    dst->node_.localScale_ = src.node_.localScale_;
    // The twin links lead from a source to its copy and are set on the source itself, even though
    // it is const to callers. cloneTree clears them once the fields are copied.
    const_cast<SceneObject&>(src).cloneTwin_ = dst;
    pairs.push_back({&src, dst});
    dst->components_.reserve(src.components_.size());
    for (auto& c : src.components_) {
        // Skips destroyed components and abstract classes. The second pass in cloneTree counts
        // copies under the same condition, so the two tests must stay alike.
        if (c->destroyed_ || !c->type().create) continue;
        Component* copy = c->type().create();
        copy->object_ = dst;
        copy->handle_ = handleTable().add(static_cast<Component*>(copy));
        copy->enabled_ = c->enabled_;
        dst->components_.emplace_back(copy);
        c->cloneTwin_ = copy;
    }
    dst->node_.children_.reserve(src.node_.children_.size());
    for (Node* child : src.node_.children_) cloneObject(child->object(), scene, &dst->node_, pairs);
    return dst;
}

SceneObject* Host::cloneTree(const SceneObject& source, Scene* scene, Node* parent) {
    // The pairs' list is kept between clones; a clone made while one is under way (none today:
    // no callback runs in here) would take a list of its own.
    ClonePairs pairs;
    pairs.swap(clonePairs_);
    pairs.clear();
    // Pass 1: the structure, so that every reference inside the tree has its copy.
    SceneObject* root = cloneObject(source, scene, parent, pairs);
    // Pass 2: field values, with references remapped into the copy.
    CloneContext ctx;
    for (auto& [src, dst] : pairs) {
        // k counts only the components that were copied. With sources A, B (destroyed) and C, the
        // copy holds two entries: A goes to index 0 and C to index 1.
        size_t k = 0;
        for (auto& c : src->components_) {
            if (c->destroyed_ || !c->type().create) continue;
            Component& copy = *dst->components_[k++];
            for (const FieldInfo* f : c->type().allFields()) f->copy(copy, *c, ctx);
        }
    }
    for (auto& [src, dst] : pairs) {
        const_cast<SceneObject*>(src)->cloneTwin_ = nullptr;
        for (auto& c : src->components_) c->cloneTwin_ = nullptr;
    }
    root->node_.markDirty();
    pairs.swap(clonePairs_);
    return root;
}

SceneObject* Host::clone(const SceneObject& source, const Vec3& position, const Quat& rotation) {
    SceneObject* root = cloneTree(source, activeScene_.get(), nullptr);
    // These writes bypass the setters, so markDirty has to follow to outdate any cached world
    // placement. Activation comes last, so that onCreate already sees the final position.
    root->node_.localPosition_ = position;
    root->node_.localRotation_ = rotation;
    root->node_.markDirty();
    activateTree(*root);
    return root;
}

SceneObject* Host::clone(const SceneObject& source, Node& parent) {
    SceneObject* root = cloneTree(source, parent.object().scene_, &parent);
    activateTree(*root);
    return root;
}

SceneObject* Host::clone(const SceneObject& source) {
    SceneObject* root = cloneTree(source, activeScene_.get(), nullptr);
    // The copy becomes a root, where local and world placement are the same, so the source's world
    // placement is written as local. A source at (1, 0, 0) under an unrotated, unscaled parent at
    // (10, 0, 0) gives a copy at (11, 0, 0).
    if (source.node_.parent_) {
        root->node_.localPosition_ = source.node_.position();
        root->node_.localRotation_ = source.node_.rotation();
        root->node_.markDirty();
    }
    activateTree(*root);
    return root;
}

SceneObject* Host::instantiate(const std::string& templatePath, const Vec3& position, const Quat& rotation) {
    SceneObject* proto = resources_.loadTemplate(templatePath);
    return proto ? clone(*proto, position, rotation) : nullptr;
}

// Gives each nesting level its own pair of lists, since a hook may activate another tree while an
// outer loop still walks its pair. The container must keep references valid when it grows, because
// the outer scope holds one.
Host::ActivationScope::ActivationScope(Host& h)
    : host(h), lists(h.activationLists_.size() > h.activationDepth_ ? h.activationLists_[h.activationDepth_]
                                                                    : h.activationLists_.emplace_back()) {
    ++host.activationDepth_;
    lists.on.clear();
    lists.off.clear();
}

// Works in two steps: refreshActive sets the flags of the whole tree, then the hooks run. An early
// onCreate therefore sees the right activeInHierarchy on objects further down. Objects without a
// scene are prototypes and are left alone.
void Host::activateTree(SceneObject& root) {
    if (!root.scene_) return;
    bool parentActive = !root.node_.parent_ || root.node_.parent_->object().activeInHierarchy_;
    ActivationScope scope(*this);
    auto& [on, off] = scope.lists;
    refreshActive(root, parentActive, on, off);
    // A hook may destroy an object later in the list. Its memory is still held by the graveyard,
    // so the flag can be read.
    for (SceneObject* o : on)
        if (!o->destroyed_) createAndEnable(*o);
}

// An object is active when its own flag and all those above it are set: under an inactive parent,
// a child with activeSelf_ true still ends up inactive. Only objects whose state changes are
// listed, parents before children, and no hook runs here, so the tree cannot change during the
// recursion.
void Host::refreshActive(SceneObject& object, bool parentActive, std::vector<SceneObject*>& turnedOn,
                         std::vector<SceneObject*>& turnedOff) {
    bool now = parentActive && object.activeSelf_;
    if (now && !object.activeInHierarchy_) turnedOn.push_back(&object);
    if (!now && object.activeInHierarchy_) turnedOff.push_back(&object);
    object.activeInHierarchy_ = now;
    for (Node* c : object.node_.children_) refreshActive(c->object(), now, turnedOn, turnedOff);
}

void Host::createAndEnable(SceneObject& object) {
    // Index loop: onCreate may add components to this very object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        // Checked again for each component, because the hook of the one before may have destroyed
        // or switched off the object.
        if (object.destroyed_ || !object.activeInHierarchy_) return;
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        if (!c.created_) {
            c.created_ = true;
            c.onCreate();
            if (object.destroyed_ || c.destroyed_) continue;
        }
        // live_ can already be set when onCreate enabled the component itself; without this test
        // onEnable would run twice.
        if (c.enabled_ && !c.live_ && object.activeInHierarchy_) enableComponent(c);
    }
}

void Host::setObjectActive(SceneObject& object, bool active) {
    // The flag is stored even without a scene, so a prototype keeps it and its clones copy it.
    object.activeSelf_ = active;
    if (!object.scene_ || object.destroyed_) return;
    bool parentActive = !object.node_.parent_ || object.node_.parent_->object().activeInHierarchy_;
    ActivationScope scope(*this);
    auto& [on, off] = scope.lists;
    refreshActive(object, parentActive, on, off);
    for (SceneObject* o : off)
        for (auto& c : o->components_)
            if (c->live_) disableComponent(*c);
    // An earlier hook may have destroyed the object or switched it off again since the list was
    // made.
    for (SceneObject* o : on)
        if (!o->destroyed_ && o->activeInHierarchy_) createAndEnable(*o);
}

void Host::setComponentEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    // On an inactive object only the flag is stored; createAndEnable reads it when the object is
    // switched on.
    if (c.destroyed_ || !c.object_->scene_ || !c.object_->activeInHierarchy_) return;
    if (enabled && !c.live_) {
        // Reached when another component's hook enables this one before createAndEnable has come
        // to it. onCreate still runs first, and createAndEnable then finds both created_ and live_
        // set and passes over it.
        if (!c.created_) {
            c.created_ = true;
            c.onCreate();
            if (c.destroyed_) return;
        }
        enableComponent(c);
    } else if (!enabled && c.live_) {
        disableComponent(c);
    }
}

// A component that has started goes straight back into the update lists of its class, at their
// end. One that has not waits in startQueue_, and flushStarts adds it to the lists after start, so
// no update runs before start.
void Host::enableComponent(Component& c) {
    c.live_ = true;
    if (c.started_) {
        const TypeInfo& t = c.type();
        if (t.hasFixedUpdate) listAdd(fixedList_, &Component::fixedIndex_, &c);
        if (t.hasUpdate) listAdd(updateList_, &Component::updateIndex_, &c);
        if (t.hasLateUpdate) listAdd(lateList_, &Component::lateIndex_, &c);
    } else {
        // Held as a Ref, so a component destroyed before its start resolves to null in
        // flushStarts.
        startQueue_.push_back(Ref<Component>(&c));
    }
    c.onEnable();
}

void Host::disableComponent(Component& c) {
    c.live_ = false;
    listRemove(fixedList_, &Component::fixedIndex_, &c);
    listRemove(updateList_, &Component::updateIndex_, &c);
    listRemove(lateList_, &Component::lateIndex_, &c);
    c.onDisable();
    // Routines belong to an active object; switching it off ends them.
    if (!c.object_->activeInHierarchy_ || c.destroyed_) routines_.stopAllOf(c.handle_);
}

// Runs the start of each queued component that is still live. One disabled in the meantime is
// dropped and queued again when it is next enabled. One disabled and enabled before its start sits
// in the queue twice, and started_ stops the second entry.
void Host::flushStarts() {
    // The size is read anew each round, as start may enable further components, which then start
    // in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].get();
        if (!c || c->started_ || !c->live_) continue;
        if (editMode_ && !c->type().runsInEditMode) {
            heldInEditMode_.push_back(startQueue_[i]);
            continue;
        }
        // Set before the call: if start disables and enables its own component, enableComponent
        // must put it in the lists and not queue another start.
        c->started_ = true;
        c->start();
        if (c->destroyed_ || !c->live_) continue;
        const TypeInfo& t = c->type();
        if (t.hasFixedUpdate) listAdd(fixedList_, &Component::fixedIndex_, c);
        if (t.hasUpdate) listAdd(updateList_, &Component::updateIndex_, c);
        if (t.hasLateUpdate) listAdd(lateList_, &Component::lateIndex_, c);
    }
    startQueue_.clear();
}

void Host::setEditMode(bool on) {
    editMode_ = on;
    if (on) return;
    // Back in the queue, they pass the usual checks on the next flush, so those destroyed or
    // disabled while held are dropped.
    for (auto& c : heldInEditMode_) startQueue_.push_back(c);
    heldInEditMode_.clear();
}

// The index member is the component's place in the list, or -1 when it is not in it. That makes
// adding twice harmless, for instance when start has already led to an add through
// enableComponent.
void Host::listAdd(ComponentList& list, int Component::*index, Component* c) {
    if (c->*index >= 0) return;
    c->*index = int(list.items.size());
    list.items.push_back(c);
}

// Leaves a null instead of erasing, so that a listRun in progress neither skips a component nor
// visits one twice. Removing B from A, B, C gives A, null, C and one hole.
void Host::listRemove(ComponentList& list, int Component::*index, Component* c) {
    if (c->*index < 0) return;
    list.items[size_t(c->*index)] = nullptr;
    c->*index = -1;
    ++list.holes;
}

template <class F>
void Host::listRun(ComponentList& list, int Component::*index, F&& f) {
    ++list.iterating;
    // Components added during the run are visited in the same run, as the size is read each round.
    // An index is used because push_back may move the storage.
    for (size_t i = 0; i < list.items.size(); ++i)
        if (Component* c = list.items[i]) f(*c);
    --list.iterating;
    // Only the outermost run closes the holes, since moving entries would upset the loops around
    // it. A, null, C becomes A, C, and C's index changes from 2 to 1. Order is kept.
    if (list.iterating == 0 && list.holes > 0) {
        size_t w = 0;
        for (size_t r = 0; r < list.items.size(); ++r)
            if (Component* c = list.items[r]) {
                c->*index = int(w);
                list.items[w++] = c;
            }
        list.items.resize(w);
        list.holes = 0;
    }
}

// ---------------- destruction ----------------

void Host::destroy(SceneObject* object, float delay) {
    // Without a delay the object goes at the end of the frame. The queues hold Refs, so an object
    // queued twice, or destroyed by other means first, is null by its turn, and destroyImmediate
    // ignores null.
    if (!object || object->destroyed_) return;
    if (delay > 0.f) delayedDestroy_.push_back({Ref<SceneObject>(object), time_.dueAfter(delay)});
    else pendingDestroy_.push_back(Ref<SceneObject>(object));
}

void Host::destroy(Component* component) {
    if (component && !component->destroyed_) pendingComponentDestroy_.push_back(Ref<Component>(component));
}

// Runs in passes over the whole tree: onDisable for live components, then onDestroy for created
// ones, then handles, routines and scheduled calls. Components that were never created, as in
// prototypes and prepared scenes, get no hooks. The objects end up in the graveyard and are freed
// later.
void Host::destroyImmediate(SceneObject* object) {
    if (!object || object->destroyed_) return;
    // Mark the whole tree first so that callbacks see it as gone. The lists are kept between
    // calls; a destroy from a callback in here takes lists of its own.
    std::vector<SceneObject*> tree, stack;
    tree.swap(destroyTree_);
    stack.swap(destroyStack_);
    tree.clear();
    stack.assign(1, object);
    // Parents come before their children, and the last sibling first: a root R with children A and
    // B gives R, B, A.
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (Node* c : o->node_.children_) stack.push_back(&c->object());
    }
    for (SceneObject* o : tree)
        for (auto& c : o->components_) retire(*c);
    for (SceneObject* o : tree) {
        for (auto& c : o->components_) {
            bool created = c->created_;
            c->destroyed_ = true;
            // Cleared before the hook, so that a destroy from within it cannot call onDestroy
            // again.
            c->created_ = false;
            if (created) c->onDestroy();
        }
    }
    // Handles go after the hooks, so that resolveRef still finds members of the tree during
    // onDisable and onDestroy.
    for (SceneObject* o : tree) {
        o->destroyed_ = true;
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) {
            routines_.stopAllOf(c->handle_);
            scheduled_.cancelAll(c->handle_);
            handleTable().remove(c->handle_);
        }
        handleTable().remove(o->handle_);
    }
    // Detach the root of the destroyed tree; the tree's inner links stay for the graveyard.
    Node& n = object->node_;
    if (n.parent_) std::erase(n.parent_->children_, &n);
    else if (object->scene_) std::erase(object->scene_->roots_, object);
    n.parent_ = nullptr;
    for (SceneObject* o : tree) releaseObject(*o);
    // Hands the grown lists back for the next call to reuse.
    tree.swap(destroyTree_);
    stack.swap(destroyStack_);
}

// Does nothing for a component that is not live, so callers still have to set destroyed_
// themselves. Routines are stopped by the caller too.
void Host::retire(Component& c) {
    if (!c.live_ || c.destroyed_) return;
    // Marked gone first, so that onDisable sees it as being destroyed.
    c.destroyed_ = true;
    c.live_ = false;
    listRemove(fixedList_, &Component::fixedIndex_, &c);
    listRemove(updateList_, &Component::updateIndex_, &c);
    listRemove(lateList_, &Component::lateIndex_, &c);
    c.onDisable();
}

// Moves the last entry into the gap, so removal costs the same however many objects there are.
// Taking X out of X, Y, Z leaves Z, Y, and Z's storeIndex_ becomes 0. The order of objects_
// therefore means nothing.
void Host::releaseObject(SceneObject& object) {
    size_t i = object.storeIndex_;
    if (i >= objects_.size() || objects_[i].get() != &object) return;
    std::unique_ptr<SceneObject> owned = std::move(objects_[i]);
    if (i != objects_.size() - 1) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->storeIndex_ = i;
    }
    objects_.pop_back();
    graveyard_.push_back(std::move(owned));
}

// The component leaves its object's list at once, which shifts those after it, but it lives on in
// the graveyard so that a hook of its own that led here can return.
void Host::destroyImmediate(Component* c) {
    if (!c || c->destroyed_) return;
    retire(*c);
    c->destroyed_ = true;
    if (c->created_) {
        c->created_ = false;
        c->onDestroy();
    }
    routines_.stopAllOf(c->handle_);
    scheduled_.cancelAll(c->handle_);
    handleTable().remove(c->handle_);
    auto& list = c->object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void Host::keepAcrossScenes(SceneObject* object) {
    if (!object || object->destroyed_ || !object->scene_) return;
    // Only roots belong to a scene's list, so the whole tree around the object moves.
    // unloadActiveScene walks just the active scene's roots and so passes it by.
    SceneObject* root = object;
    while (root->node_.parent_) root = &root->node_.parent_->object();
    if (root->scene_ == keptScene_.get()) return;
    std::erase(root->scene_->roots_, root);
    keptScene_->roots_.push_back(root);
    setSceneOfTree(*root, keptScene_.get());
}

// Each object stores its scene, and createObject and clone take it from the parent, so the whole
// tree has to change together.
void Host::setSceneOfTree(SceneObject& root, Scene* scene) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->scene_ = scene;
        for (Node* c : o->node_.children_) stack.push_back(&c->object());
    }
}

// ---------------- lookups ----------------

void Host::forEachActiveObject(const std::function<void(SceneObject&)>& visit) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.destroyed_ || !o.activeInHierarchy_) return;
        visit(o);
        // Indexed, as a visit may add children; those appended to a list still being walked are
        // visited as well.
        for (size_t i = 0; i < o.node_.children_.size(); ++i) walk(o.node_.children_[i]->object());
    };
    // The roots are copied, as a visit may create or destroy objects; the outermost walk copies
    // them into a list it keeps, nested walks into their own.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(walkDepth_);
    std::vector<SceneObject*> nested;
    std::vector<SceneObject*>& roots = walkDepth_ == 1 ? walkRoots_ : nested;
    for (Scene* s : {activeScene_.get(), keptScene_.get()}) {
        roots.assign(s->roots_.begin(), s->roots_.end());
        for (SceneObject* r : roots) walk(*r);
    }
}

// Depth-first, the active scene before the kept one, and the first match wins. An inactive object
// hides everything below it. The live lists are walked without a copy, so match must not create,
// move or destroy objects.
SceneObject* Host::findActive(const std::function<bool(const SceneObject&)>& match) const {
    std::function<SceneObject*(SceneObject&)> walk = [&](SceneObject& o) -> SceneObject* {
        if (o.destroyed_ || !o.activeInHierarchy_) return nullptr;
        if (match(o)) return &o;
        for (Node* c : o.node_.children_)
            if (SceneObject* found = walk(c->object())) return found;
        return nullptr;
    };
    for (Scene* s : {activeScene_.get(), keptScene_.get()})
        for (SceneObject* r : s->roots_)
            if (SceneObject* found = walk(*r)) return found;
    return nullptr;
}

SceneObject* Host::find(std::string_view name) const {
    return findActive([&](const SceneObject& o) { return o.name_ == name; });
}

SceneObject* Host::findWithTag(std::string_view tag) const {
    return findActive([&](const SceneObject& o) { return o.tag_ == tag; });
}

std::vector<SceneObject*> Host::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    forEachActiveObject([&](SceneObject& o) {
        if (o.tag_ == tag) out.push_back(&o);
    });
    return out;
}

Component* Host::findFirst(const TypeInfo& type) const {
    SceneObject* o = findActive([&](const SceneObject& x) { return x.getComponent(type) != nullptr; });
    return o ? o->getComponent(type) : nullptr;
}

// ---------------- scenes ----------------

std::shared_ptr<SceneLoad> Host::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    pendingLoad_ = load;
    return load;
}

void Host::unloadActiveScene() {
    auto roots = activeScene_->roots_;
    for (SceneObject* o : roots) destroyImmediate(o);
}

// On success json is an object with an "objects" array, which callers index without checking.
// Quiet is for preparing ahead: it logs nothing, since switchScene reads the file again and
// reports the failure when the scene is really wanted.
bool Host::readScene(const std::string& name, std::string& file, Json& json, bool quiet) {
    file = resources_.resolve("Scenes/" + name);
    if (file.empty()) {
        if (!quiet) log::error("scene: no scene named \"" + name + "\" (looked for Scenes/" + name + ".json)");
        return false;
    }
    std::string text, error;
    if (quiet) {
        if (!readFileCapped(file, kMaxTextFileBytes, text, error)) return false;
    } else if (auto loaded = resources_.loadText("Scenes/" + name)) {
        text = std::move(*loaded);
    } else {
        return false;
    }
    json = parseJsonText(text, error);
    if (json.is_discarded()) {
        if (!quiet) log::error("scene: " + file + ": " + error);
        return false;
    }
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
        if (!quiet) log::error("scene: " + file + " is not a scene file (an object with an \"objects\" array)");
        return false;
    }
    return true;
}

// The caller must have read the new file already, since the old scene is gone from here on.
// Prepared roots are taken over from their staging scene; otherwise they are built here.
void Host::replaceActiveScene(const std::string& name, const std::string& file, const Json& json,
                              const std::vector<SceneObject*>* prepared) {
    std::optional<float> fixedStep;
    if (json.contains("fixedDeltaTime")) {
        // Outside this range the loop either never leaves the fixed steps or never takes one.
        const Json& v = json["fixedDeltaTime"];
        if (v.is_number() && v.get<double>() >= kMinFixedDeltaTime && v.get<double>() <= kMaxFixedDeltaTime)
            fixedStep = v.get<float>();
        else
            log::error("scene: " + file + ": fixedDeltaTime: " + jsonExcerpt(v) + " is not a number of seconds from " +
                       std::to_string(kMinFixedDeltaTime) + " to " + std::to_string(kMaxFixedDeltaTime) +
                       "; keeping " + std::to_string(time_.fixedDeltaTime()));
    }
    unloadActiveScene();
    activeScene_->name_ = name;
    // Applied after the unload, so the old scene's onDestroy hooks still see the old step.
    if (fixedStep) time_.setFixedDeltaTime(*fixedStep);
    std::vector<SceneObject*> roots;
    if (!prepared) {
        // Not prepared: built now, as the scene it replaces is gone.
        TemplateLoader loader(*this, file);
        roots = loader.buildScene(json["objects"], activeScene_.get());
    } else {
        roots = *prepared;
        for (SceneObject* root : roots) {
            setSceneOfTree(*root, activeScene_.get());
            activeScene_->roots_.push_back(root);
        }
    }
    for (SceneObject* r : roots)
        if (!r->destroyed_) activateTree(*r);
    if (roots.empty()) log::warn("scene: " + file + " has no objects; the scene is empty");
}

// ---------------- loading a scene ahead ----------------

struct Host::PreparedScene {
    std::string name;
    std::string file;
    // The file as it was read: a file changed since is read again when the scene is loaded.
    std::filesystem::file_time_type written;
    std::uintmax_t size = 0;
    Json json;
    std::vector<std::string> templates;  // the ones the file names
    Scene staging;                       // holds the built objects' roots, inactive, in no lookup
    enum class Stage { Read, Build, Built, Failed } stage = Stage::Read;
    uint64_t serial = 0;                 // tells its work from that of a scene prepared before
};

namespace {
// Uses two error codes because a successful file_size clears the one it is given, which would hide
// a failed last_write_time.
bool fileStamp(const std::string& file, std::filesystem::file_time_type& written, std::uintmax_t& size) {
    std::error_code ec, ec2;
    written = std::filesystem::last_write_time(file, ec);
    size = std::filesystem::file_size(file, ec2);
    return !ec && !ec2;
}
}  // namespace

// Asking again for the same scene changes nothing, even when preparing it failed. Asking for
// another drops the first. Names alone could not tell the work apart: after A, B and A again, the
// first A's work holds serial 1, sees 3 and ends.
void Host::prepareScene(const std::string& name) {
    if (prepared_ && prepared_->name == name) return;
    dropPreparedScene();
    static uint64_t serials = 0;
    prepared_ = std::make_unique<PreparedScene>();
    prepared_->name = name;
    prepared_->staging.name_ = name + " (prepared)";
    prepared_->serial = ++serials;
    // A dropped or loaded scene ends its work.
    resources_.prepare([this, serial = serials] {
        return prepared_ && prepared_->serial == serial ? prepareSceneStep() : PrepareStep::Done;
    });
}

// One slice of the work. Read parses the file and queues its templates, Build waits until none of
// them is still being prepared and then builds all objects in a single slice. A failure ends the
// work quietly.
PrepareStep Host::prepareSceneStep() {
    using Stage = PreparedScene::Stage;
    PreparedScene& p = *prepared_;
    if (p.stage == Stage::Read) {
        if (!readScene(p.name, p.file, p.json, true) || !fileStamp(p.file, p.written, p.size)) {
            p.stage = Stage::Failed;
            return PrepareStep::Done;
        }
        p.templates = templatesNamedIn(p.json["objects"]);
        for (const std::string& t : p.templates) resources_.prepareTemplate(t);  // these first
        p.stage = Stage::Build;
        return PrepareStep::More;
    }
    if (p.stage != Stage::Build) return PrepareStep::Done;
    for (const std::string& t : p.templates)
        if (resources_.preparingTemplate(t)) return PrepareStep::Waiting;
    TemplateLoader loader(*this, p.file);
    p.staging.roots_ = loader.buildScene(p.json["objects"], &p.staging);
    p.stage = Stage::Built;
    return PrepareStep::Done;
}

const std::vector<SceneObject*>* Host::preparedScene(const std::string& name) const {
    if (!prepared_ || prepared_->name != name || prepared_->stage != PreparedScene::Stage::Built) return nullptr;
    return &prepared_->staging.roots_;
}

bool Host::preparingScene(const std::string& name) const {
    using Stage = PreparedScene::Stage;
    return prepared_ && prepared_->name == name && (prepared_->stage == Stage::Read || prepared_->stage == Stage::Build);
}

void Host::dropPreparedScene() {
    if (!prepared_) return;
    // Never activated: destroying them runs no component code.
    const std::vector<SceneObject*> roots = prepared_->staging.roots_;
    // The objects point to the staging scene inside prepared_, so they must be destroyed before it
    // is reset. The list is a copy, as each destroy erases from the original.
    for (SceneObject* r : roots) destroyImmediate(r);
    prepared_.reset();
}

bool Host::switchScene(const std::string& name) {
    if (prepared_ && prepared_->name == name) {
        // What is left of preparing it, now: its templates and its build.
        resources_.prepareFor(1e9, [&] { return !preparingScene(name); });
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        // A file with another time or size than when it was read makes the prepared objects stale.
        // They are dropped and the scene is read afresh below, this time with errors logged.
        if (preparedScene(name) && fileStamp(prepared_->file, written, size) && written == prepared_->written &&
            size == prepared_->size) {
            // Taken out of prepared_ first, because hooks run by the switch may call prepareScene
            // for the next scene, which would otherwise destroy the JSON and roots in use here.
            std::unique_ptr<PreparedScene> p = std::move(prepared_);
            replaceActiveScene(name, p->file, p->json, &p->staging.roots_);
            return true;
        }
        dropPreparedScene();
    }
    std::string file;
    Json json;
    if (!readScene(name, file, json, false)) return false;
    replaceActiveScene(name, file, json, nullptr);
    return true;
}

bool Host::loadScene(const std::string& name) { return switchScene(name); }

// Adds to the active scene without unloading anything. All objects are built before the first is
// activated.
std::vector<SceneObject*> Host::buildObjects(const Json& objects, const std::string& file) {
    TemplateLoader loader(*this, file);
    std::vector<SceneObject*> roots = loader.buildScene(objects, activeScene_.get());
    for (SceneObject* r : roots)
        if (!r->destroyed_) activateTree(*r);
    return roots;
}

void Host::processSceneLoad() {
    if (!pendingLoad_) return;
    // Taken out before the switch, so that a load requested by a hook during it stays pending for
    // the next frame.
    auto load = std::move(pendingLoad_);
    pendingLoad_.reset();
    load->failed = !switchScene(load->name);
    load->done = true;
}

// ---------------- loop ----------------

void Host::runFrame(float realSeconds) {
    Host* outer = g_current;
    g_current = this;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = realSeconds;
    // The cap applies to real time, before scaling: 0.5 s with a maximum of 0.1 and a time scale
    // of 0.5 gives dt 0.05.
    float capped = std::min(realSeconds, time_.maximumDeltaTime_);
    float dt = capped * time_.timeScale_;
    time_.deltaTime_ = dt;

    processSceneLoad();
    flushStarts();

    const int64_t frameTicks = Time::ticks(dt);
    time_.accumulatorTicks_ += frameTicks;
    // At least one tick, or the loop below would never end for a step that rounds to zero.
    const int64_t step = std::max<int64_t>(1, Time::ticks(time_.fixedDeltaTime_));
    // Takes as many whole steps as have piled up and carries the rest over: 0.05 s at a step of
    // 0.02 gives two steps and leaves 0.01 for the next frame. Whole ticks keep that remainder
    // exact.
    while (time_.accumulatorTicks_ >= step) {
        time_.accumulatorTicks_ -= step;
        time_.fixedTicks_ += step;
        time_.inFixedStep_ = true;
        flushStarts();
        listRun(fixedList_, &Component::fixedIndex_, [](Component& c) { c.fixedUpdate(); });
        for (auto& s : systems_) s.second->fixedStep();
        routines_.resumeFixedStep();
        time_.inFixedStep_ = false;
    }
    time_.timeTicks_ += frameTicks;

    // The fixed steps may have enabled components, which need their start before the first update.
    // The flush before the late updates does the same for what the updates enabled.
    flushStarts();
    for (auto& s : systems_) s.second->beforeUpdate();
    listRun(updateList_, &Component::updateIndex_, [](Component& c) { c.update(); });
    scheduled_.runDue(time_.time());
    routines_.resumeFrame();
    for (auto& s : systems_) s.second->afterUpdate();
    flushStarts();
    listRun(lateList_, &Component::lateIndex_, [](Component& c) { c.lateUpdate(); });
    resources_.prepareFor(kPrepareSecondsPerFrame);
    endOfFrame();
    if (onFrameEnd) onFrameEnd();
    // Gives a host whose callback ran this frame its place back.
    g_current = outer ? outer : this;
}

void Host::runFixedSteps(int count) {
    // Time scale and the frame cap still apply, so a frame takes exactly one step only when
    // neither changes the time passed in; at scale 0 none is taken.
    for (int i = 0; i < count; ++i) runFrame(time_.fixedDeltaTime_);
}

void Host::endOfFrame() {
    if (!delayedDestroy_.empty()) {
        double now = time_.time();
        // Collected first and destroyed afterwards, because an onDestroy hook may queue another
        // delayed destroy, which must not change the list while erase_if walks it. Entries whose
        // object is already gone are dropped.
        std::vector<Ref<SceneObject>> due;
        std::erase_if(delayedDestroy_, [&](const DelayedDestroy& d) {
            if (!d.object) return true;
            if (d.due <= now) {
                due.push_back(d.object);
                return true;
            }
            return false;
        });
        for (auto& r : due) destroyImmediate(r.get());
    }
    // Destroys may queue more destroys from onDestroy handlers: loop until quiet.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Ref<SceneObject>> objects;
        objects.swap(pendingDestroy_);
        for (auto& r : objects) destroyImmediate(r.get());
        objects.clear();
        if (pendingDestroy_.empty()) objects.swap(pendingDestroy_);  // keeps the list's room
        // Moved out, so that hooks append to the empty member list and the next round picks their
        // requests up.
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& r : comps) destroyImmediate(r.get());
    }
    // The systems go before the graveyards are emptied, so objects destroyed this frame can still
    // be read there. After the two clears, raw pointers to them are invalid and only Refs may be
    // kept.
    for (auto& s : systems_) s.second->endOfFrame();
    graveyard_.clear();
    componentGraveyard_.clear();
}

}  // namespace engine
