#pragma once
// The casual bot: a person on a phone who plays a level for the first time. The skilled bot
// (bot_policy.h) chooses the lanes; this one chooses them from less, later and less exactly, by
// these rules:
//
// 1. It glances at the road, decides, and its finger carries the decision out one reaction time
//    later, drawn for each decision between 0.25 and 0.45 s; then it glances again. A decision
//    is one glance.
// 2. It reads the road kCasualSight units ahead of the car (a phone screen's worth, about 40);
//    nothing farther counts, not even for the worth of equipment.
// 3. It knows only what the screen shows: the kind of each gate; the value of a gate that carries
//    a value label (gear), else the kind's usual value; the zombies on the road. (A zone's
//    zombies rise when the car is about 50 units away, beyond its sight, so it never sees the
//    places they wait at.) On that it chooses its lane by the skilled bot's rules 2 to 6.
// 4. In kMisjudgeShare of its decisions (4 %) it misjudges: it goes for the lane one gate width
//    beside the one it meant, to a random side that stays on the road.
// 5. It steers with a finger: each decision aims off the lane's centre by 0.3 to 1.2 units to a
//    random side, so the car is never exactly centred; the finger pushes the harder the farther
//    the car is from the aim (fully at 4.5 units off), and the eye sees the car where it was
//    0.1 s before, so the car overshoots a little and comes back.
// 6. Deterministic by seed: its draws come from a generator of its own, seeded by the run's seed,
//    so the game's own random numbers are the same as with the other bots.
#include <cstdint>
#include <deque>
#include <utility>

#include "apps/gatecrash/bot_policy.h"
#include "engine/core/handle.h"

namespace engine {
class Host;
}
class CarBehavior;

// How far ahead the casual bot reads the road, in world units along z.
constexpr float kCasualSight = 40.f;
constexpr float kMisjudgeShare = 0.04f;
constexpr float kReactionMin = 0.25f, kReactionMax = 0.45f;
constexpr float kAimMissMin = 0.3f, kAimMissMax = 1.2f;
// Units between the car and the aim at which the finger pushes fully.
constexpr float kFingerSpan = 4.5f;
// How old the car's place is when the eye reads it, in seconds.
constexpr float kEyeLag = 0.1f;

// What the casual bot makes of the full view: only what lies within its sight, with the values
// the screen shows (rules 2 and 3).
BotView casualSight(const BotView& full);

class CasualBot {
public:
    explicit CasualBot(uint64_t seed);

    // The finger's push for this frame, -1 (full left) .. 1 (full right), for the car at game
    // time `now`. Reads the road from the play scene.
    float steer(engine::Host& host, const CarBehavior& car, double now);
    // The same on a view of the whole road ahead (`full`, as observeRoad gives it).
    float steer(const BotView& full, double now);
    // Forgets the run (a new car): the next frame glances at once. The draws go on.
    void restart();

    // What the last decision chose, for tests: the lane the planner picked, the aim after the
    // misjudgement and the finger's miss, and whether it misjudged.
    struct Decision {
        double at = 0, actsAt = 0;
        float lane = 0, aim = 0;
        bool misjudged = false;
    };
    const Decision& lastDecision() const { return decision_; }
    int decisions() const { return decisions_; }
    // The x the finger aims at now (it changes one reaction time after each glance).
    float aim() const { return aim_; }

private:
    double uniform();  // [0, 1)
    void decide(const BotView& full, double now);

    uint64_t state_;
    Decision decision_;
    bool pending_ = false;
    double nextGlance_ = -1;
    float aim_ = 0;
    int decisions_ = 0;
    std::deque<std::pair<double, float>> seenX_;  // (time, car x), the last kEyeLag seconds
    engine::Handle car_;
    BotView view_;
};
