#include "apps/author/level_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/random.h"

namespace {

// The three lanes a row of gates stands in.
constexpr float kLanes[] = {-6.f, 0.f, 6.f};
// Where the first pattern starts in a block, and the road kept free at its end.
constexpr float kBlockMargin = 20.f;
constexpr float kOpenerDifficulty = 0.3f;
const char* const kEquipment[] = {"HeadAmour", "Saw", "GrenateLauncher", "FrontSaw", "CombatDrone"};

// The curve: where the hand-made one leaves off, and how far it falls over the generated levels.
constexpr double kStartRate = 0.50;
constexpr double kEndRate = 0.30;
constexpr int kLastLevel = 100;
constexpr double kBreatherLift = 0.12;

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
    return buf;
}

std::string position(float x, float z) { return number(std::round(x)) + ",0," + number(std::round(z)); }

// The items and zones of a record, written one per line like the hand-made records.
class RecordWriter {
public:
    void gate(const char* kind, float x, float z, int value) {
        items_.push_back(std::string("{\"name\": \"") + kind + "\", \"position\": \"" + position(x, z) +
                         "\", \"value\": " + std::to_string(value) + ", \"showGateModel\": true}");
    }
    void group(float x, float z, int count, double damage) {
        items_.push_back("{\"name\": \"ZombieGroup\", \"position\": \"" + position(x, z) + "\", \"value\": " +
                         std::to_string(count) + ", \"zombiePosition\": \"0,0,2\", \"zombieDamage\": " + number(damage) +
                         "}");
    }
    void zone(float z, double damage) {
        items_.push_back("{\"name\": \"ZombieZone\", \"position\": \"" + position(0, z) +
                         "\", \"zombieDamage\": " + number(damage) + "}");
    }
    void area(const char* tag, float z, float length) {
        zones_.push_back(std::string("{\"tag\": \"") + tag + "\", \"position\": \"" + position(0, z) +
                         "\", \"size\": \"24,4," + number(length) + "\"}");
    }
    std::string text(const std::string& name, int amount, unsigned long long seed) const {
        // Gates first, then the zombie placements: the builder wants the final gate (none here)
        // after every gate, and a group or zone may come anywhere.
        std::string out = "{\"id\": 0, \"seed\": " + std::to_string(seed) + ", \"roadInfo\": {\"name\": \"" + name +
                           "\", \"amount\": " + std::to_string(amount) + "}, \"data\": [";
        for (size_t i = 0; i < items_.size(); ++i) out += (i ? ",\n  " : "\n  ") + items_[i];
        out += "]";
        if (!zones_.empty()) {
            out += ",\n \"zones\": [";
            for (size_t i = 0; i < zones_.size(); ++i) out += (i ? ",\n  " : "\n  ") + zones_[i];
            out += "]";
        }
        return out + "}\n";
    }

private:
    std::vector<std::string> items_, zones_;
};

int lane() { return engine::random::range(0, 3); }

// Difficulty scales, all growing with d: damage of a harmful gate, crowd size, the damage of
// each zombie, and the gap between rows that the car must weave through.
int harm(double d) { return int(std::lround(15 + 30 * d + engine::random::range(-3.f, 3.f))); }
int crowd(double d) { return int(std::lround(10 + 14 * d + engine::random::range(-2.f, 2.f))); }
double bite(double d) { return 1 + 3 * d; }
float rowGap(double d) { return float(std::max(22.0, 46 - 12 * d)); }

// One pattern laid out from z0 within `span` units of road.
using Pattern = void (*)(RecordWriter&, float z0, float span, double d, int level);

// A row of gates with one good lane: gear or fuel there, harm in the other two.
void goodLane(RecordWriter& w, float z0, float span, double d, int) {
    const int good = lane();
    const float z = z0 + span * 0.5f;
    for (int i = 0; i < 3; ++i) {
        if (i == good) w.gate(engine::random::range(0, 2) ? "Gear" : "Fuel", kLanes[i], z, 30 + 5 * engine::random::range(0, 4));
        else w.gate("HugeFuel", kLanes[i], z, harm(d));
    }
}

// A crowd on one side with gear beside it: the gear is worth the bites only to a strong car.
void crowdBesideGear(RecordWriter& w, float z0, float span, double d, int) {
    const float side = engine::random::range(0, 2) ? 1.f : -1.f;
    const float z = z0 + span * 0.55f;
    w.gate("Gear", 6 * side, z - 12, 50);
    w.group(4 * side, z, crowd(d), bite(d));
    w.gate("Fuel", -6 * side, z + 14, 20);
}

// A zone of zombies that rise from the road, announced by a warning.
void zoneBehindWarning(RecordWriter& w, float z0, float span, double d, int) {
    w.area("WarningZone", z0 + 4, 4);
    w.zone(z0 + span * 0.6f, 1 + 2 * d);
}

// A crowd standing in a slow zone: the car crawls past it, so the lane must be chosen early.
void slowZoneCrowd(RecordWriter& w, float z0, float span, double d, int) {
    const float side = engine::random::range(0, 2) ? 1.f : -1.f;
    const float z = z0 + span * 0.55f;
    w.area("SlowZone", z, float(std::min<double>(span * 0.7, 26 + 10 * d)));
    w.group(3 * side, z, crowd(d), bite(d) * 0.8);
}

// Rows of two tanks each, the free lane moving from row to row.
void tankAlley(RecordWriter& w, float z0, float span, double d, int) {
    const float gap = std::min(rowGap(d), span / 3);
    int free = lane();
    for (int row = 0; row < 3; ++row) {
        const float z = z0 + 10 + gap * float(row);
        for (int i = 0; i < 3; ++i)
            if (i != free) w.gate("HugeFuel", kLanes[i], z, harm(d));
        free = (free + 1 + engine::random::range(0, 2)) % 3;
    }
}

// Equipment first, then the crowd it helps against; fuel in another lane for the car that
// passes the equipment by.
void equipmentBeforeCrowd(RecordWriter& w, float z0, float span, double d, int level) {
    const int at = lane();
    w.gate(kEquipment[level % 5], kLanes[at], z0 + 8, 0);
    w.gate("Fuel", kLanes[(at + 1 + engine::random::range(0, 2)) % 3], z0 + 8, 25);
    w.group(0, z0 + span * 0.65f, crowd(d) + 8, bite(d));
}

// A wall of harmful gates across the road: the cheapest must be found and taken.
void cheapestWall(RecordWriter& w, float z0, float span, double d, int) {
    const int cheapest = lane();
    const int block = (cheapest + 1 + engine::random::range(0, 2)) % 3;
    const float z = z0 + span * 0.5f;
    for (int i = 0; i < 3; ++i) {
        const int value = i == cheapest ? std::max(5, harm(d) / 3) : harm(d) + 15;
        w.gate(i == block ? "Block" : "HugeFuel", kLanes[i], z, value);
    }
}

struct NamedPattern {
    const char* name;
    Pattern lay;
};

const NamedPattern kLevelPatterns[] = {
    {"equipment before its crowd", equipmentBeforeCrowd},
    {"zone behind a warning", zoneBehindWarning},
    {"crowd in a slow zone", slowZoneCrowd},
    {"tank alley", tankAlley},
    {"wall of harmful gates", cheapestWall},
    {"crowd beside gear", crowdBesideGear},
    {"row with one good lane", goodLane},
};

// A gentle opener: gear to grow on, one equipment and its crowd, one choice of lane.
const NamedPattern kOpenerPatterns[] = {
    {"row with one good lane", goodLane},
    {"equipment before its crowd", equipmentBeforeCrowd},
    {"crowd beside gear", crowdBesideGear},
    {"row with one good lane", goodLane},
};

uint64_t mix(uint64_t a, uint64_t b) {
    uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

template <size_t N>
Draft layOut(const std::string& name, const NamedPattern (&patterns)[N], bool shuffle, int length, double d, int level,
             unsigned long long seed, unsigned long long buildSeed) {
    engine::random::seed(seed);
    std::vector<size_t> order(N);
    for (size_t i = 0; i < N; ++i) order[i] = i;
    if (shuffle)
        for (size_t i = N - 1; i > 0; --i) std::swap(order[i], order[size_t(engine::random::range(0, int(i) + 1))]);
    RecordWriter w;
    Draft draft;
    draft.name = name;
    const float span = (100.f * float(length) - 2 * kBlockMargin) / float(N);
    for (size_t k = 0; k < N; ++k) {
        const NamedPattern& p = patterns[order[k]];
        p.lay(w, kBlockMargin + span * float(k), span, d, level);
        draft.patterns.push_back(p.name);
    }
    draft.recordText = w.text(name, length, buildSeed);
    return draft;
}

}  // namespace

bool isBreatherLevel(int level) { return level > kLastHandMadeLevel && level % kBreatherEvery == 0; }

double targetFinishRate(int level) {
    const double t = std::clamp(double(level - kLastHandMadeLevel - 1) / (kLastLevel - kLastHandMadeLevel - 1), 0.0, 1.0);
    return kStartRate + (kEndRate - kStartRate) * t + (isBreatherLevel(level) ? kBreatherLift : 0.0);
}

// Measured with the casual bot on the first generated levels: about 95 % at difficulty 0, and
// about one point less per hundredth of difficulty.
double firstDifficulty(int level) { return std::clamp((0.94 - targetFinishRate(level)) / 0.97, 0.05, 1.5); }

std::vector<int> openersOf(int level) {
    const int a = level % kOpenerCount;
    const int b = (a + 1 + (level / kOpenerCount) % (kOpenerCount - 1)) % kOpenerCount;
    return {a, b};
}

unsigned long long formationSeed(const DraftRequest& r) { return mix(mix(r.seed, uint64_t(r.level)), 0xF0F0) % 1000000007ull; }

Draft draftLevel(const DraftRequest& r) {
    const uint64_t layoutSeed = mix(mix(r.seed, uint64_t(r.level)), uint64_t(r.layout) + 1);
    // The difficulty is not in the layout seed: a retry at another difficulty keeps the road's
    // shape and changes its values, so the finish rate moves with the difficulty alone.
    return layOut("Level" + std::to_string(r.level), kLevelPatterns, true, r.length, r.difficulty, r.level, layoutSeed,
                  formationSeed(r));
}

Draft draftOpener(int index, unsigned long long seed) {
    DraftRequest r;
    r.level = index + 1;
    r.seed = mix(seed, 0x0BE4E5);
    return layOut("LevelOpener" + std::to_string(index + 1), kOpenerPatterns, false, kOpenerLength, kOpenerDifficulty,
                  index, mix(r.seed, uint64_t(index)), formationSeed(r));
}
