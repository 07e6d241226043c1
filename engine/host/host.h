#pragma once
// The host: owns the scenes and their objects, runs the loop of fixed steps and frames, and
// holds time, routines, scheduled calls, resources and the persistent store.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/host/resources.h"
#include "engine/storage/store.h"
#include "engine/time/routine.h"
#include "engine/time/scheduled_calls.h"
#include "engine/time/time.h"

namespace engine {

struct HostOptions {
    std::string contentDir;  // default: the source tree's content folder or $GATECRASH_CONTENT
    std::string dataDir;     // default: Store::defaultDataDir()
};

// A subsystem plugged into the loop (physics, animation, audio, input). Hooks run in this order
// within a frame: fixedStep after each fixed step's component updates; beforeUpdate; afterUpdate
// after updates, scheduled calls and routines; endOfFrame before destroyed objects are freed.
class HostSystem {
public:
    virtual ~HostSystem() = default;
    virtual void fixedStep() {}
    virtual void beforeUpdate() {}
    virtual void afterUpdate() {}
    virtual void endOfFrame() {}
};

// Progress of an asynchronous scene load; `done` turns true on a later frame.
struct SceneLoad {
    std::string name;
    bool done = false;
    bool failed = false;
};

class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // The host that is running; set by the constructor.
    static Host& current();
    static Host* currentOrNull();

    Time& time() { return time_; }
    RoutineScheduler& routines() { return routines_; }
    ScheduledCalls& scheduledCalls() { return scheduled_; }
    Resources& resources() { return resources_; }
    Store& store() { return *store_; }

    // ---- objects ----
    // A new empty active object, a root of the active scene or a child of `parent`.
    SceneObject* createObject(std::string name, Node* parent = nullptr);
    // Clones a whole tree (a template prototype or a live object). References inside the tree point
    // to the copies; references outside keep their targets. The copy gets onCreate/onEnable at once.
    SceneObject* clone(const SceneObject& source, const Vec3& position, const Quat& rotation);
    // As a child of `parent`, keeping the source's local placement.
    SceneObject* clone(const SceneObject& source, Node& parent);
    // As a root with the source's placement.
    SceneObject* clone(const SceneObject& source);
    // Clones the template at a resource path; nullptr (logged) when it is missing.
    SceneObject* instantiate(const std::string& templatePath, const Vec3& position, const Quat& rotation);

    // Destroys at the end of the frame (or after `delay` seconds of game time).
    void destroy(SceneObject* object, float delay = 0.f);
    void destroy(Component* component);
    // Destroys now: onDisable/onDestroy run, references read as missing at once; the memory is
    // freed at the end of the frame so running code never touches freed memory.
    void destroyImmediate(SceneObject* object);
    void destroyImmediate(Component* component);
    // Moves a root object (or the root above it) into the set that survives scene loads.
    void keepAcrossScenes(SceneObject* object);

    // Lookups over the active objects of the loaded scenes, in scene order, depth first.
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    Component* findFirst(const TypeInfo& type) const;
    template <class T>
    T* findFirst() const {
        return static_cast<T*>(findFirst(T::staticType()));
    }
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        forEachActiveObject([&](SceneObject& o) {
            for (auto* c : o.getComponents<T>()) out.push_back(c);
        });
        return out;
    }
    void forEachActiveObject(const std::function<void(SceneObject&)>& visit) const;
    // The first active object, depth first in scene order, that `match` accepts.
    SceneObject* findActive(const std::function<bool(const SceneObject&)>& match) const;

    // ---- scenes ----
    // Starts loading content/Scenes/<name>.json; it replaces the active scene on the next frame.
    // What prepareScene has done of it by then is used; the rest is done in that frame.
    std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
    // Loads at once (tools and tests), also using what was prepared. Returns false (logged) when
    // the scene file is missing or broken; the active scene then stays.
    bool loadScene(const std::string& name);
    // Loads the scene `name` ahead, a slice per frame within the time the host gives loading
    // ahead (see Resources::prepare): reads and parses its file, loads the templates it names
    // and builds its objects, inactive and in no scene, so nothing of them runs or can be found.
    // A later load of `name` switches to them; nothing switches before. A problem with the file
    // is not logged here (the load reports it as it always does); errors inside its objects are
    // logged when they are built. Preparing another scene drops this one.
    void prepareScene(const std::string& name);
    // The roots of the scene prepared under `name`, inactive, once built; nullptr before that,
    // when it could not be prepared, and for any other name.
    const std::vector<SceneObject*>* preparedScene(const std::string& name) const;
    // True while the scene `name` is being prepared and not yet built.
    bool preparingScene(const std::string& name) const;
    const Scene& activeScene() const { return *activeScene_; }
    const Scene& keptScene() const { return *keptScene_; }
    // Builds objects from a scene-style JSON list into the active scene (tests, tools).
    std::vector<SceneObject*> buildObjects(const Json& objects, const std::string& file);

    // ---- loop ----
    // One frame of `realSeconds`: fixed steps as the accumulator allows, then the frame.
    void runFrame(float realSeconds);
    // `count` frames of exactly one fixed step each.
    void runFixedSteps(int count);
    // Edit mode, as in a level editor: components get onCreate and onEnable, routines and
    // scheduled calls run, but only classes marked kRunsInEditMode start and update. Components
    // held back start once edit mode is switched off.
    void setEditMode(bool on);
    bool editMode() const { return editMode_; }
    // Called at the end of every frame (the app's trace, screenshots).
    std::function<void()> onFrameEnd;

    // ---- systems ----
    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *system;
        systems_.push_back({std::type_index(typeid(T)), std::move(system)});
        return ref;
    }
    template <class T>
    T* system() const {
        for (auto& [type, s] : systems_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(s.get());
        return nullptr;
    }

    // ---- internals used by objects and the template loader ----
    // A root of `scene` unless it is to get a parent (which the caller links).
    SceneObject* newObject(std::string name, Scene* scene, bool hasParent = false);
    Component* attachComponent(SceneObject& object, Component* component);
    SceneObject* cloneTree(const SceneObject& source, Scene* scene, Node* parent);
    void activateTree(SceneObject& root);
    void setObjectActive(SceneObject& object, bool active);
    void setComponentEnabled(Component& component, bool enabled);
    size_t objectCount() const { return objects_.size(); }

private:
    struct ComponentList {
        std::vector<Component*> items;
        size_t holes = 0;
        int iterating = 0;
    };
    void listAdd(ComponentList& list, int Component::*index, Component* c);
    void listRemove(ComponentList& list, int Component::*index, Component* c);
    template <class F>
    void listRun(ComponentList& list, int Component::*index, F&& f);

    using ClonePairs = std::vector<std::pair<const SceneObject*, SceneObject*>>;
    SceneObject* cloneObject(const SceneObject& src, Scene* scene, Node* parent, ClonePairs& pairs);
    ClonePairs clonePairs_;
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void createAndEnable(SceneObject& object);
    void refreshActive(SceneObject& object, bool parentActive, std::vector<SceneObject*>& turnedOn,
                       std::vector<SceneObject*>& turnedOff);
    void flushStarts();
    void destroyTree(SceneObject& object);
    void releaseObject(SceneObject& object);
    // onDisable of a live component that is being destroyed.
    void retire(Component& c);
    void processSceneLoad();
    void endOfFrame();
    void unloadActiveScene();
    // Marks `root` and everything below it as belonging to `scene` (the roots list is the caller's).
    static void setSceneOfTree(SceneObject& root, Scene* scene);
    // Switches to the scene `name`: the prepared one when it is built and its file unchanged,
    // else read and built now. False (logged) when it cannot be loaded; the active scene stays.
    bool switchScene(const std::string& name);
    // Reads and checks a scene file; false (logged unless `quiet`) when it is missing or no scene.
    bool readScene(const std::string& name, std::string& file, Json& json, bool quiet);
    // Replaces the active scene by the one in the scene file `file` (its JSON `json`): by the
    // roots `prepared` from it, or by objects built now when that is null.
    void replaceActiveScene(const std::string& name, const std::string& file, const Json& json,
                            const std::vector<SceneObject*>* prepared);
    struct PreparedScene;
    PrepareStep prepareSceneStep();
    void dropPreparedScene();

    Time time_;
    RoutineScheduler routines_;
    ScheduledCalls scheduled_;
    Resources resources_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> keptScene_;
    std::vector<std::unique_ptr<SceneObject>> objects_;  // every live object, prototypes included
    // What one change of activation turns on and off, kept so that a change allocates nothing; a
    // change made from inside a change (an onEnable switching other objects) gets lists of its own.
    struct ActivationLists {
        std::vector<SceneObject*> on, off;
    };
    std::deque<ActivationLists> activationLists_;
    size_t activationDepth_ = 0;
    // Lends the lists of the next depth, empty, for the change in its scope.
    struct ActivationScope {
        explicit ActivationScope(Host& host);
        ~ActivationScope() { --host.activationDepth_; }
        Host& host;
        ActivationLists& lists;
    };
    // The roots an outermost forEachActiveObject walks (kept, so a walk every frame allocates nothing).
    mutable std::vector<SceneObject*> walkRoots_;
    mutable int walkDepth_ = 0;
    std::vector<SceneObject*> destroyTree_, destroyStack_;  // kept for destroyImmediate
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<Ref<SceneObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<Ref<Component>> startQueue_;
    bool editMode_ = false;
    std::vector<Ref<Component>> heldInEditMode_;
    ComponentList fixedList_, updateList_, lateList_;
    std::shared_ptr<SceneLoad> pendingLoad_;
    std::unique_ptr<PreparedScene> prepared_;
    std::vector<std::pair<std::type_index, std::unique_ptr<HostSystem>>> systems_;
    Host* previous_ = nullptr;
};

}  // namespace engine
