#pragma once
// Generational handles: a reference to a destroyed object or component reads as missing.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class SceneObject;
class Node;

// An index into the handle table plus the generation the slot had when the handle was made.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation
    friend bool operator==(const Handle&, const Handle&) = default;
};

// Slot table behind every handle. Single-threaded, like the rest of the host.
class HandleTable {
public:
    HandleTable();
    Handle add(void* target);
    void remove(Handle h);
    void* get(Handle h) const {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    size_t liveCount() const { return slots_.size() - free_.size(); }

private:
    struct Slot {
        void* target = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

HandleTable& handleTable();

namespace detail {
template <class T>
T* resolveRef(Handle h);
}

// A checked reference to a scene object, its node, or a component of type T.
// `if (ref)` is false once the target is destroyed; get() then returns nullptr.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // defined with the object types
    T* get() const { return detail::resolveRef<T>(handle_); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    Handle handle_;
};

}  // namespace engine
