#include "engine/core/handle.h"

namespace engine {

HandleTable& handleTable() {
    // Never destroyed: hosts kept in statics may be torn down after any other static.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Every object and component of the game, its templates' prototypes included, holds a slot, and
// templates stay loaded: a long session reaches a hundred thousand slots. The room is taken at
// once (memory the system maps only as slots are used), so the table never copies itself in a
// frame that makes many objects.
HandleTable::HandleTable() {
    constexpr size_t kSlots = size_t(1) << 18;
    slots_.reserve(kSlots);
    free_.reserve(kSlots);
}

Handle HandleTable::add(void* target) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.target = target;
    if (++s.generation == 0) s.generation = 1;
    return {index, s.generation};
}

void HandleTable::remove(Handle h) {
    if (h.generation == 0 || h.index >= slots_.size()) return;
    Slot& s = slots_[h.index];
    if (s.generation != h.generation || !s.target) return;
    s.target = nullptr;
    free_.push_back(h.index);
}

}  // namespace engine
