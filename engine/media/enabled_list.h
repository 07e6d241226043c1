#pragma once
// Internal to the media library: the enabled components of one type, in the order they were
// enabled, so systems need not walk every scene object each frame.
#include <algorithm>
#include <vector>

#include "engine/host/host.h"

namespace engine::media_detail {

template <class T>
class EnabledList {
public:
    static void add(T* c) {
        auto& v = items();
        std::erase_if(v, [c](const Ref<T>& r) { return !r || r.get() == c; });
        v.push_back(Ref<T>(c));
    }
    static void remove(T* c) {
        std::erase_if(items(), [c](const Ref<T>& r) { return !r || r.get() == c; });
    }
    // A snapshot of the host's active and enabled ones: safe to use while they change.
    static std::vector<T*> of(const Host& host) {
        std::vector<T*> out;
        snapshot(host, out);
        return out;
    }
    // The same into `out`, which keeps its storage from one frame to the next.
    static void snapshot(const Host& host, std::vector<T*>& out) {
        out.clear();
        for (auto& r : items())
            if (T* c = r.get(); c && &c->host() == &host && c->isActiveAndEnabled()) out.push_back(c);
    }
    static T* first(const Host* host) {
        for (auto& r : items())
            if (T* c = r.get(); c && &c->host() == host && c->isActiveAndEnabled()) return c;
        return nullptr;
    }

private:
    static std::vector<Ref<T>>& items() {
        static std::vector<Ref<T>> list;
        return list;
    }
};

}  // namespace engine::media_detail
