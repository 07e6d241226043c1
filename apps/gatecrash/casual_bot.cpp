/*
 * Steers the car from decisions that are late and slightly wrong. Once per frame steer() carries
 * out a pending decision that has come due, glances again through casualSight() and decide() when
 * it is time, and turns the gap between the aim and a delayed car position into a push. The random
 * draws all come from state_, so adding or reordering a uniform() call changes each later decision
 * of a seed.
 */
#include "apps/gatecrash/casual_bot.h"

#include <algorithm>
#include <cmath>

#include "engine/host/host.h"
#include "game/vehicle/CarBehavior.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

// A gate's width: the lane a misjudged decision goes for lies this far beside the meant one.
constexpr float kGateWidth = 6.5f;
constexpr float kRoadHalfWidth = 10.f;

uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

BotView casualSight(const BotView& full) {
    BotView seen;
    seen.car = full.car;
    const float far = full.car.z + kCasualSight;
    for (const BotView::Gate& g : full.gates) {
        if (g.z >= far) continue;
        BotView::Gate shown = g;
        if (!g.labelled) shown.value = 0.f;  // the kind's usual value
        seen.gates.push_back(shown);
    }
    for (const BotView::Crowd& c : full.crowds) {
        BotView::Crowd shown;
        shown.dmg = c.dmg;
        for (size_t i = 0; i < c.zombieZ.size(); ++i)
            if (c.zombieZ[i] < far) shown.zombieX.push_back(c.zombieX[i]), shown.zombieZ.push_back(c.zombieZ[i]);
        // A crowd with no zombie in sight is left out altogether, so the planner never meets an
        // empty one.
        if (!shown.zombieX.empty()) seen.crowds.push_back(std::move(shown));
    }
    return seen;
}

CasualBot::CasualBot(uint64_t seed) : state_(seed ^ 0x5CA5A1B07ull) {}

// The top 53 bits, as many as a double holds exactly, are scaled by 2^-53, so the result never
// reaches 1.
double CasualBot::uniform() { return double(splitmix(state_) >> 11) * 0x1.0p-53; }

void CasualBot::restart() {
    pending_ = false;
    nextGlance_ = -1;
    aim_ = 0;
    seenX_.clear();
}

void CasualBot::decide(const BotView& full, double now) {
    Decision d;
    d.at = now;
    d.actsAt = now + kReactionMin + (kReactionMax - kReactionMin) * uniform();
    d.lane = chooseSteeringTarget(casualSight(full));
    float lane = d.lane;
    if (uniform() < kMisjudgeShare) {
        d.misjudged = true;
        const float side = uniform() < 0.5 ? -1.f : 1.f;
        lane += side * kGateWidth;
        // The other side is taken when the first leaves the road: lane 5 with side 1 gives 11.5,
        // beyond 10, so the bot goes for -1.5.
        if (std::fabs(lane) > kRoadHalfWidth) lane = d.lane - side * kGateWidth;
    }
    const float miss = kAimMissMin + (kAimMissMax - kAimMissMin) * float(uniform());
    d.aim = std::clamp(lane + (uniform() < 0.5 ? -miss : miss), -kRoadHalfWidth, kRoadHalfWidth);
    decision_ = d;
    pending_ = true;
    nextGlance_ = d.actsAt;
    ++decisions_;
}

float CasualBot::steer(const BotView& full, double now) {
    if (nextGlance_ < 0) aim_ = full.car.x;  // first frame of a run: the finger rests where the car is
    // This must come before the glance below: nextGlance_ equals actsAt, so decide() would
    // overwrite the decision before its aim was used.
    if (pending_ && now >= decision_.actsAt) {
        aim_ = decision_.aim;
        pending_ = false;
    }
    if (now >= nextGlance_) decide(full, now);

    // The front entry becomes the newest one at least kEyeLag old. With frames at 0.04, 0.08,
    // 0.12, 0.16 and 0.20, the last frame reads the place of 0.08. Early in a run the oldest entry
    // serves.
    seenX_.emplace_back(now, full.car.x);
    while (seenX_.size() > 1 && seenX_[1].first <= now - kEyeLag) seenX_.pop_front();
    const float seen = seenX_.front().second;
    return std::clamp((aim_ - seen) / kFingerSpan, -1.f, 1.f);
}

float CasualBot::steer(engine::Host& host, const CarBehavior& car, double now) {
    // Another handle means another car, so the old aim, pending decision and seen places are
    // dropped before the view is read.
    if (!(car_ == car.handle())) {
        car_ = car.handle();
        restart();
    }
    observeRoad(host, car, view_);
    return steer(view_, now);
}
