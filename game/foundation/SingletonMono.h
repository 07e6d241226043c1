#pragma once
// A scene component with one shared instance: `Instance` finds it in the loaded scenes or
// creates a bare one on an object named after the class; a duplicate destroys its own object
// when it is created.
#include <mutex>
#include <string>

#include "engine/core/fields.h"
#include "engine/host/host.h"

template <class T>
class SingletonMono : public engine::Component {
public:
    // The shared instance, found or created on first use. Main thread; runs under T's lock.
    static T* Instance() {
        std::lock_guard<std::mutex> guard(syncRoot);
        engine::Host* host = engine::Host::currentOrNull();
        if (!host) return nullptr;
        if (!instance) instance = engine::Ref<T>(host->findFirst<T>());
        if (!instance) {
            engine::SceneObject* object = host->createObject(T::staticType().name);
            instance = engine::Ref<T>(object->addComponent<T>());
        }
        return instance.get();
    }
    // True when there is no live instance.
    static bool IsNull() { return !instance; }

protected:
    SingletonMono() = default;
    // A second live instance removes its own scene object at once; derived classes that extend
    // onCreate call this first and stop when the object is destroyed.
    void onCreate() override {
        T* self = static_cast<T*>(this);
        if (instance && instance.get() != self) {
            host().destroyImmediate(&object());
            return;
        }
        instance = engine::Ref<T>(self);
    }

private:
    static inline engine::Ref<T> instance;
    static inline std::mutex syncRoot;
};
