// Bullet's heap: blocks in size classes on free lists that are never handed back to the system,
// so a step that makes and drops broadphase nodes, contact algorithms and manifolds allocates
// nothing once the world has been through a few steps. The memory is bounded by the largest
// number of blocks of each size alive at once.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace engine::physics_detail {
namespace {

// Bullet aligns within the block itself; a header of 16 bytes keeps malloc's alignment and holds
// the block's size class (0: a large block that goes back to malloc).
constexpr size_t kHeader = 16;
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 256;  // blocks up to 4 KiB are pooled

struct FreeBlock {
    FreeBlock* next;
};

// Per thread, so that worlds on two threads would never share a list (the game runs one).
thread_local FreeBlock* t_free[kClasses + 1];

void* allocate(size_t size) {
    const size_t sizeClass = (size + kGrain - 1) / kGrain;
    if (sizeClass == 0 || sizeClass > kClasses) {
        auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!raw) return nullptr;
        *reinterpret_cast<size_t*>(raw) = 0;
        return raw + kHeader;
    }
    unsigned char* raw;
    if (FreeBlock* f = t_free[sizeClass]) {
        t_free[sizeClass] = f->next;
        raw = reinterpret_cast<unsigned char*>(f);
    } else {
        raw = static_cast<unsigned char*>(std::malloc(sizeClass * kGrain + kHeader));
        if (!raw) return nullptr;
    }
    *reinterpret_cast<size_t*>(raw) = sizeClass;
    return raw + kHeader;
}

void release(void* block) {
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
    const size_t sizeClass = *reinterpret_cast<size_t*>(raw);
    if (sizeClass == 0) {
        std::free(raw);
        return;
    }
    auto* f = reinterpret_cast<FreeBlock*>(raw);
    f->next = t_free[sizeClass];
    t_free[sizeClass] = f;
}

}  // namespace

// Installed while the program starts, before anything can allocate through Bullet: a block
// must be freed by the allocator that made it.
extern const bool kBulletMemoryInstalled = [] {
    btAlignedAllocSetCustom(allocate, release);
    return true;
}();

}  // namespace engine::physics_detail
