#pragma once
// Small blocks by size class for what a level change frees and the next level makes again: scene
// objects, components and their lists. A freed block waits on its class's free list and is handed
// out again, so a rebuild reuses what the last level freed instead of going to the heap. New
// blocks are cut from 64 KB slabs that are never handed back: the pool holds at most what was in
// use at its busiest. Each thread has its own lists. Under AddressSanitizer every block comes from
// the heap, so that a use after free is still caught.
#include <cstddef>
#include <new>

namespace engine::pool {

// Blocks up to this size come from the pool; larger ones from the heap.
inline constexpr std::size_t kLargestBlock = 512;

void* allocate(std::size_t size);
// `size` is the size it was allocated with.
void release(void* block, std::size_t size) noexcept;

// A standard allocator over the pool, for the lists of scene objects.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool::release(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
        return true;
    }
};

}  // namespace engine::pool

// Class-level operator new and delete over the pool, for a class and everything derived from it
// (the sized delete of a virtual destructor gives the size of the derived class).
#define ENGINE_POOLED_ALLOCATION                                                                         \
    static void* operator new(std::size_t size) { return ::engine::pool::allocate(size); }              \
    static void operator delete(void* p, std::size_t size) noexcept { ::engine::pool::release(p, size); } \
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); } \
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
