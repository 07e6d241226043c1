/*
 * Keeps one generator state for the whole program, which seed() fills and each draw advances. Both
 * range() overloads take from the same sequence, so one extra draw shifts all later results.
 */
#include "engine/core/random.h"

namespace engine::random {
namespace {
// xoshiro256** seeded through splitmix64: fast, and the same numbers on every platform.
uint64_t g_seed = 1;
uint64_t g_state[4];

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
uint64_t next() {
    uint64_t result = rotl(g_state[1] * 5, 7) * 9;
    // Must be taken before g_state[1] changes; the XOR steps below likewise build on each other's
    // new values.
    uint64_t t = g_state[1] << 17;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = rotl(g_state[3], 45);
    return result;
}
struct Init {
    // An all-zero state would make next() return 0 forever, so it is filled at startup.
    Init() { seed(1); }
} g_init;
}  // namespace

void seed(uint64_t s) {
    g_seed = s;
    uint64_t x = s;
    for (auto& v : g_state) v = splitmix(x);
}

uint64_t currentSeed() { return g_seed; }

float range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps so that both ends are reachable.
    float u = float(next() >> 40) / float((1u << 24) - 1);
    return a + (b - a) * u;
}

int range(int a, int b) {
    // Uses up no draw, and keeps span from being 0 in the modulo below.
    if (b <= a) return a;
    uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    // Drops the incomplete last block so that all remainders are equally likely: for a span of 10,
    // the top six 64-bit values are drawn again.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do v = next();
    while (v >= limit);
    return int(int64_t(a) + int64_t(v % span));
}

}  // namespace engine::random
