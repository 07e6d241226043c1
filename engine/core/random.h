#pragma once
// The one seedable uniform random generator: tests and replays set the seed.
#include <cstdint>

namespace engine::random {

void seed(uint64_t seed);
uint64_t currentSeed();
// Real number in [a, b]; both ends can occur.
float range(float a, float b);
// Integer in [a, b); never b. Returns a when b <= a.
int range(int a, int b);

}  // namespace engine::random
