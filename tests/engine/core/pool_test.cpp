#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/pool.h"
#include "engine/core/type_info.h"

using namespace engine;

// What a level change relies on: a block freed is the block the next request of its size class
// gets, blocks of one class never overlap, and every block keeps operator new's alignment.
// (Under AddressSanitizer the pool hands everything to the heap, so reuse is not checked there.)
TEST(PoolTest, AFreedBlockIsHandedOutAgainForItsSizeClassOnly) {
    struct Case {
        std::size_t size, sameClass, otherClass;
    } cases[] = {{1, 16, 17}, {24, 32, 33}, {200, 193, 208 + 1}, {pool::kLargestBlock, pool::kLargestBlock - 15, 100}};
    for (const Case& c : cases) {
        void* a = pool::allocate(c.size);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u) << c.size;
        std::memset(a, 0xab, c.size);  // the whole block is usable
        pool::release(a, c.size);
        void* other = pool::allocate(c.otherClass);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_NE(other, a) << c.size << " and " << c.otherClass << " are of different classes";
        void* again = pool::allocate(c.sameClass);
        EXPECT_EQ(again, a) << c.size << " and " << c.sameClass << " share a class";
        pool::release(again, c.sameClass);
#endif
        pool::release(other, c.otherClass);
    }
    // Many live blocks of one class: all distinct and far enough apart.
    std::vector<void*> live;
    std::set<std::uintptr_t> starts;
    for (int i = 0; i < 5000; ++i) {
        live.push_back(pool::allocate(48));
        starts.insert(reinterpret_cast<std::uintptr_t>(live.back()));
    }
    ASSERT_EQ(starts.size(), live.size());
    std::uintptr_t previous = 0;
    for (std::uintptr_t s : starts) {
        if (previous) EXPECT_GE(s - previous, 48u);
        previous = s;
    }
    for (void* p : live) pool::release(p, 48);
    // Blocks above the largest class come from the heap and go back to it.
    void* big = pool::allocate(pool::kLargestBlock + 1);
    std::memset(big, 0, pool::kLargestBlock + 1);
    pool::release(big, pool::kLargestBlock + 1);
}

TEST(PoolTest, AVectorOverThePoolGrowsAndKeepsItsElements) {
    std::vector<int, pool::Allocator<int>> v;
    for (int i = 0; i < 1000; ++i) v.push_back(i);  // grows past the largest class too
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(v[size_t(i)], i);
    v.resize(3);
    v.shrink_to_fit();
    EXPECT_EQ(v, (std::vector<int, pool::Allocator<int>>{0, 1, 2}));
}

// A class's field list is kept for the clones that read it; fields added later still show.
TEST(TypeInfoTest, AllFieldsListsBaseFieldsFirstAndFollowsFieldsAddedLater) {
    TypeInfo base, derived;
    base.fields.push_back(FieldInfo{"a", nullptr, nullptr, nullptr});
    derived.base = &base;
    derived.fields.push_back(FieldInfo{"b", nullptr, nullptr, nullptr});
    auto names = [](const TypeInfo& t) {
        std::vector<std::string> out;
        for (const FieldInfo* f : t.allFields()) out.push_back(f->name);
        return out;
    };
    EXPECT_EQ(names(derived), (std::vector<std::string>{"a", "b"}));
    derived.fields.push_back(FieldInfo{"c", nullptr, nullptr, nullptr});
    base.fields.push_back(FieldInfo{"z", nullptr, nullptr, nullptr});
    EXPECT_EQ(names(derived), (std::vector<std::string>{"a", "z", "b", "c"}));
    TypeInfo copy = derived;  // a copy lists its own fields, not the original's
    ASSERT_EQ(copy.allFields().size(), 4u);
    EXPECT_EQ(copy.allFields()[3], &copy.fields[1]);
}
