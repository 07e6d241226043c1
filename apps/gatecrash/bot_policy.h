#pragma once
// The autoplay bot's policy: where a player who reads the road steers. A finish rate measured
// with this bot means "a player who follows these rules", so they are written down here:
//
// 1. It looks kLookAhead units ahead of the car and sees the route as rows: gates at about the
//    same z form one row; each zombie group or zone forms a row of its own.
// 2. A gate's worth depends on the car now:
//    - fuel is worth the hit points it would really restore, more the lower the hit points are;
//    - gear is worth its experience, and 25 more when it fills the bar (a new car model, or 25
//      hit points on the top model);
//    - equipment is worth more the more zombies stand within its 10 s of driving ahead;
//    - a block or an exploding tank costs its damage, more the lower the hit points are, and one
//      that would end the run costs everything.
// 3. A lane that touches two gates of a row counts the worse of them (either may be entered
//    first); a helpful gate counts only when the car surely touches it, a harmful one as soon
//    as the car might graze it.
// 4. A crowd costs the lane the damage of the zombies standing near it, less with head armour
//    (half), side saws, and nearly nothing with the front saw.
// 5. It takes the sequence of lanes over the rows ahead with the best total, moving only as far
//    between rows as its sideways speed allows in time; between equal choices it moves least.
//    So it takes a block or a tank only when no reachable lane is free of one.
// 6. It never steers outside the road: every lane lies within the guide's range, -10..10.
//
// The casual bot (casual_bot.h) plays by these rules on less of the road, later and less exactly.
//
// The idle bot is the baseline: it touches the middle of the screen once when touch is allowed
// (which starts the car) and never steers again.
#include <string>
#include <vector>

#include "game/foundation/utils.h"

namespace engine {
class Host;
}
class CarBehavior;

enum class BotKind { Skilled, Casual, Idle };

// "skilled", "casual" or "idle"; false for anything else.
bool parseBotKind(const std::string& name, BotKind& out);
const char* botKindName(BotKind kind);

// What the bot sees of the road ahead; world x and z.
struct BotView {
    struct Car {
        float x = 0, z = 0;
        float hp = 125, maxHp = 125, exp = 0, bonus = 0;
        float forwardSpeed = 36, sideSpeed = 25;
        bool headAmour = false, frontSaw = false, saw = false;
    } car;
    struct Gate {
        float x = 0, z = 0;
        Korvath::Vehicle::Utils::ObjectType type = Korvath::Vehicle::Utils::ObjectType::None;
        float value = 0;
        bool labelled = false;  // a value label shows the value on screen
    };
    struct Crowd {
        float dmg = 1;                    // per contact
        std::vector<float> zombieX, zombieZ;  // zombies standing or running, not thrown
    };
    std::vector<Gate> gates;    // items still on the road ahead
    std::vector<Crowd> crowds;  // groups and zones the car has not passed
};

// How far ahead the bot looks, in world units along z.
constexpr float kLookAhead = 90.f;

// Reads the view from the play scene: the gates whose item is still there, and the zombies of
// the groups and zones ahead (a zone that has not risen yet by its saved positions).
BotView observeRoad(engine::Host& host, const CarBehavior& car);
// The same into `view`, reusing its storage (the bot calls it every frame).
void observeRoad(engine::Host& host, const CarBehavior& car, BotView& view);
// The x the skilled bot steers toward (rules 1 to 6).
float chooseSteeringTarget(const BotView& view);
// Worth of one gate's item to the car now (rule 2); negative for damage.
float gateWorth(const BotView& view, const BotView::Gate& gate);
