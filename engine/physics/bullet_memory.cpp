// Bullet's heap: blocks in size classes on free lists that are never handed back to the system,
// so a step that makes and drops broadphase nodes, contact algorithms and manifolds allocates
// nothing once the world has been through a few steps. The memory is bounded by the largest
// number of blocks of each size alive at once (and the spares reserveBulletBlocks keeps).
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace engine::physics_detail {
namespace {

// Bullet aligns within the block itself; a header of 16 bytes keeps malloc's alignment and holds
// the block's size class (0: a huge block that goes back to malloc).
constexpr size_t kHeader = 16;
constexpr size_t kGrain = 16;
// Bullet's aligned allocation adds a pointer and 15 bytes of alignment slack to what it asks
// for, so an array of 4 KiB asks for 4 KiB and 23 bytes.
constexpr size_t kAlignedSlack = sizeof(void*) + 15;
constexpr size_t kSlack = 32;
constexpr size_t kSmallClasses = (4096 + kSlack) / kGrain;  // blocks up to 4 KiB (and slack), by steps of 16 bytes
// Larger blocks (the arrays Bullet grows by doubling: pairs, islands, solver pools) by powers of
// two from 8 KiB to 1 MiB, each with the slack.
constexpr size_t kLargeClasses = 8;
constexpr size_t kClasses = kSmallClasses + kLargeClasses;
constexpr size_t kSlabBytes = 16 * 1024;
constexpr size_t kMaxSlabBlocks = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Per thread, so that worlds on two threads would never share a list (the game runs one).
thread_local FreeBlock* t_free[kClasses + 1];

size_t bytesOf(size_t sizeClass) {
    if (sizeClass <= kSmallClasses) return sizeClass * kGrain;
    return (size_t(4096) << (sizeClass - kSmallClasses)) + kSlack;
}

size_t classOf(size_t size) {
    if (size == 0) return 0;
    if (size <= kSmallClasses * kGrain) return (size + kGrain - 1) / kGrain;
    for (size_t c = kSmallClasses + 1; c <= kClasses; ++c)
        if (size <= bytesOf(c)) return c;
    return 0;
}

// An empty list gets a slab of blocks at once (about 16 KiB, at most 64 blocks), so that Bullet
// reaching a new peak of contacts or tree nodes in play costs the system's heap one call a slab.
bool refill(size_t sizeClass) {
    const size_t stride = bytesOf(sizeClass) + kHeader;
    const size_t count = std::clamp<size_t>(kSlabBytes / stride, 1, kMaxSlabBlocks);
    auto* slab = static_cast<unsigned char*>(std::malloc(stride * count));
    if (!slab) return false;
    for (size_t i = count; i-- > 0;) {
        auto* f = reinterpret_cast<FreeBlock*>(slab + i * stride);
        f->next = t_free[sizeClass];
        t_free[sizeClass] = f;
    }
    return true;
}

void* allocate(size_t size) {
    const size_t sizeClass = classOf(size);
    if (sizeClass == 0) {
        auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!raw) return nullptr;
        *reinterpret_cast<size_t*>(raw) = 0;
        return raw + kHeader;
    }
    if (!t_free[sizeClass] && !refill(sizeClass)) return nullptr;
    FreeBlock* f = t_free[sizeClass];
    t_free[sizeClass] = f->next;
    auto* raw = reinterpret_cast<unsigned char*>(f);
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

void reserveBulletBlocks() {
    // The arrays the world cannot reach (its islands' lists of bodies and manifolds) double as a
    // crowd piles up; spare blocks of the sizes they pass through (powers of two) let them grow in
    // play without the system's heap.
    for (size_t bytes = 1024; bytes <= 128 * 1024; bytes *= 2) {
        const size_t c = classOf(bytes + kAlignedSlack);
        // Many lists pass through the small sizes, few reach the large ones.
        const int wanted = bytes <= 8 * 1024 ? 8 : 2;
        auto spares = [c, wanted] {
            int n = 0;
            for (FreeBlock* f = t_free[c]; f && n < wanted; f = f->next) ++n;
            return n;
        };
        while (spares() < wanted)
            if (!refill(c)) return;
    }
}

}  // namespace engine::physics_detail
