#pragma once
// Particle effects simulated on the CPU in game time; the renderer draws particles() as
// camera-facing sprites.
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/colour.h"

namespace engine {

// One live particle, in world space.
struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 0.1f;  // diameter in world units, blended from sizeStart to sizeEnd
    Colour colour;      // blended from colourStart to colourEnd
};

// A burst (and optional steady rate) of particles leaving the node along its forward axis
// within a cone of `spread` degrees. One cycle lasts `duration` seconds: the burst comes at
// its start, `rate` particles per second during it. Looping effects start a new cycle at the
// end of each one. The media system steps every playing effect once per frame after the
// components' updates (scaled game time); particles emitted this frame show at age 0.
class ParticleEffect : public Component {
    ENGINE_COMPONENT(ParticleEffect, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::burstCount_>("burstCount");
        t.template field<&Self::rate_>("rate");
        t.template field<&Self::lifetime_>("lifetime");
        t.template field<&Self::speed_>("speed");
        t.template field<&Self::spread_>("spread");
        t.template field<&Self::gravity_>("gravity");
        t.template field<&Self::colourStart_>("colourStart");
        t.template field<&Self::colourEnd_>("colourEnd");
        t.template field<&Self::sizeStart_>("sizeStart");
        t.template field<&Self::sizeEnd_>("sizeEnd");
        t.template field<&Self::loop_>("loop");
        t.template field<&Self::playOnEnable_>("playOnEnable");
        t.template field<&Self::duration_>("duration");
        t.template field<&Self::maxParticles_>("maxParticles");
        OPERATION(play);
        OPERATION(stop);
        OPERATION(clear);
    }
    // Starts a new cycle now (restarting one in progress); live particles carry on.
    void play();
    // Stops emitting; live particles fade out over their remaining lifetime.
    void stop();
    // Removes every live particle (emission is not affected).
    void clear();
    // True while emitting (always while looping) or while any particle lives.
    bool isPlaying() const;
    bool isEmitting() const { return emitting_; }

    // The live particles, for drawing.
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances by `dt` seconds: ages, moves and retires particles, then emits what is due.
    // Called by the media system; tests may call it directly.
    void step(float dt);

    int burstCount() const { return burstCount_; }
    void setBurstCount(int n) { burstCount_ = n; }
    float lifetime() const { return lifetime_; }
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float duration() const { return duration_; }

    // Gives the particle storage to the next effect that bursts (effects come and go all through
    // play, and each would otherwise grow storage of its own).
    ~ParticleEffect() override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void emit(int count);

    int burstCount_ = 20;
    float rate_ = 0.f;          // particles per second during a cycle
    float lifetime_ = 1.f;      // seconds
    float speed_ = 5.f;         // metres per second at emission
    float spread_ = 30.f;       // half angle of the emission cone, degrees
    float gravity_ = 0.f;       // downward acceleration, metres per second squared
    Colour colourStart_;
    Colour colourEnd_{1.f, 1.f, 1.f, 0.f};
    float sizeStart_ = 0.3f;
    float sizeEnd_ = 0.1f;
    bool loop_ = false;
    bool playOnEnable_ = true;
    float duration_ = 1.f;      // seconds per cycle
    int maxParticles_ = 500;

    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool burstDue_ = false;
    float cycleTime_ = 0.f;
    float rateCarry_ = 0.f;
};

}  // namespace engine
