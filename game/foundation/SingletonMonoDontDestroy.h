#pragma once
// A service component with one shared instance that outlives scene changes. `Instance` finds a
// placed one, or clones the template "Managers/<T>" into an object named "(singleton) <T>" kept
// across scenes. Once an instance of T is destroyed the service is gone for the rest of the run
// (the host's lifetime): `Instance` yields null from then on.
#include <mutex>
#include <set>
#include <string>

#include "engine/core/fields.h"
#include "engine/host/host.h"

namespace singleton_detail {
// Which services have ended in this host. Kept with the host so a new host (a test) starts clean.
struct QuitFlags : engine::HostSystem {
    std::set<const engine::TypeInfo*> quitting;
};
inline QuitFlags& quitFlags(engine::Host& host) {
    if (QuitFlags* f = host.system<QuitFlags>()) return *f;
    return host.addSystem<QuitFlags>();
}
}  // namespace singleton_detail

template <class T>
class SingletonMonoDontDestroy : public engine::Component {
public:
    // The shared instance, found or created on first use; null once the service has ended or when
    // the template is missing (callers must cope). Main thread; the lookup runs under T's lock.
    static T* Instance() {
        std::lock_guard<std::mutex> guard(_lock);
        engine::Host* host = engine::Host::currentOrNull();
        if (!host) return nullptr;
        if (applicationIsQuitting(*host)) return nullptr;
        if (T* live = _instance.get()) return live;
        _instance = engine::Ref<T>(host->findFirst<T>());
        // Duplicates are tolerated: the first found wins and nothing is destroyed.
        if (_instance) return _instance.get();
        const std::string name = T::staticType().name;
        engine::SceneObject* prototype = host->resources().loadTemplate("Managers/" + name);
        if (!prototype) return nullptr;
        engine::SceneObject* clone = host->clone(*prototype);
        if (!clone) return nullptr;
        _instance = engine::Ref<T>(clone->getComponent<T>());
        clone->setName("(singleton) " + name);
        host->keepAcrossScenes(clone);
        return _instance.get();
    }
    // Never assigned by the game: stays empty.
    std::string GetClassName() const { return className; }

    std::string className;

protected:
    // Ends T's service for the rest of the run; derived classes that extend it call this too.
    void onDestroy() override { singleton_detail::quitFlags(host()).quitting.insert(&T::staticType()); }

private:
    static bool applicationIsQuitting(engine::Host& host) {
        const auto* f = host.system<singleton_detail::QuitFlags>();
        return f && f->quitting.count(&T::staticType()) != 0;
    }
    static inline engine::Ref<T> _instance;
    static inline std::mutex _lock;
};
