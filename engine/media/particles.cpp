#include "engine/media/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/media/enabled_list.h"

namespace engine {

void ParticleEffect::play() {
    emitting_ = true;
    burstDue_ = true;
    cycleTime_ = 0.f;
    rateCarry_ = 0.f;
}

void ParticleEffect::stop() {
    emitting_ = false;
    burstDue_ = false;
}

namespace {
// The storage of effects gone, at most kSpareStorage of them. Never destroyed: an effect may be
// destroyed with its host after the program's statics.
constexpr size_t kSpareStorage = 32;
std::vector<std::vector<Particle>>& spareStorage() {
    static auto* spares = [] {
        auto* s = new std::vector<std::vector<Particle>>();
        s->reserve(kSpareStorage);
        return s;
    }();
    return *spares;
}
[[maybe_unused]] std::vector<std::vector<Particle>>& g_spareStorage = spareStorage();  // made with the program

// Gives empty `particles` the smallest kept storage that holds `need`, when there is one.
void takeSpare(std::vector<Particle>& particles, size_t need) {
    if (!particles.empty() || particles.capacity() >= need) return;
    std::vector<std::vector<Particle>>& spares = spareStorage();
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity() >= need && (best == spares.end() || it->capacity() < best->capacity())) best = it;
    if (best == spares.end()) return;
    particles.swap(*best);
    if (best->capacity() == 0) spares.erase(best);
}
}  // namespace

ParticleEffect::~ParticleEffect() {
    std::vector<std::vector<Particle>>& spares = spareStorage();
    if (particles_.capacity() == 0 || spares.size() >= kSpareStorage) return;
    particles_.clear();
    spares.push_back(std::move(particles_));
}

void ParticleEffect::clear() { particles_.clear(); }

bool ParticleEffect::isPlaying() const { return emitting_ || !particles_.empty(); }

void ParticleEffect::emit(int count) {
    count = std::min(count, std::max(maxParticles_, 0) - int(particles_.size()));
    if (count <= 0) return;
    const Node& n = node();
    Vec3 origin = n.position();
    Quat rotation = n.rotation();
    float halfAngle = glm::radians(std::clamp(spread_, 0.f, 180.f));
    float cosMax = std::cos(halfAngle);
    // Grown once for the whole burst, not step by step as it is pushed.
    const size_t need = particles_.size() + size_t(count);
    takeSpare(particles_, need);
    if (particles_.capacity() < need)
        particles_.reserve(std::min(std::max(need, 2 * particles_.capacity()), size_t(maxParticles_)));
    for (int i = 0; i < count; ++i) {
        // Uniform over the spherical cap around +z.
        float z = random::range(cosMax, 1.f);
        float phi = random::range(0.f, 6.2831853f);
        float r = std::sqrt(std::max(0.f, 1.f - z * z));
        Vec3 dir(r * std::cos(phi), r * std::sin(phi), z);
        Particle p;
        p.position = origin;
        p.velocity = rotation * dir * speed_;
        p.lifetime = std::max(lifetime_, 1e-3f);
        p.size = sizeStart_;
        p.colour = colourStart_;
        particles_.push_back(p);
    }
}

void ParticleEffect::step(float dt) {
    if (dt < 0.f) dt = 0.f;
    // Age what lived before this step; particles born below start at age 0.
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the move already includes this step's gravity.
        p.velocity.y -= gravity_ * dt;
        p.position += p.velocity * dt;
        float t = clamp01(p.age / p.lifetime);
        p.size = sizeStart_ + (sizeEnd_ - sizeStart_) * t;
        p.colour = lerp(colourStart_, colourEnd_, t);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!emitting_) return;
    if (burstDue_) {
        burstDue_ = false;
        emit(burstCount_);
        return;  // the cycle's clock starts with its burst
    }
    float cycle = std::max(duration_, 1e-3f);
    float before = cycleTime_;
    cycleTime_ += dt;
    // Counts only the part of the step inside the cycle: with a cycle of 1, going from 0.9 to 1.2
    // gives 0.1.
    float inCycle = std::min(cycleTime_, cycle) - std::min(before, cycle);
    if (rate_ > 0.f) {
        rateCarry_ += rate_ * inCycle;
        // Whole particles are emitted and the fraction is carried over. At 10 per second and steps
        // of 0.016, the seventh step reaches 1.12, emits one and keeps 0.12.
        int n = int(rateCarry_);
        rateCarry_ -= float(n);
        emit(n);
    }
    if (cycleTime_ >= cycle) {
        if (loop_) {
            // Keeps the overshoot, so 1.2 in a cycle of 1 goes on from 0.2. A step that spans
            // several cycles still gives one burst.
            cycleTime_ = std::fmod(cycleTime_, cycle);
            emit(burstCount_);
        } else {
            emitting_ = false;
        }
    }
}

void ParticleEffect::onEnable() {
    media_detail::EnabledList<ParticleEffect>::add(this);
    // Storage for the most particles the effect has alive at once (its bursts and rate over a
    // particle's life), now as it is made or switched on (an explosion, a coin) rather than in a
    // later frame of play: kept storage when there is some, else its own.
    const float life = std::max(lifetime_, 1e-3f), cycle = std::max(duration_, 1e-3f);
    const float bursts = loop_ ? std::ceil(life / cycle) : 1.f;
    const float alive = float(std::max(burstCount_, 0)) * bursts + std::ceil(std::max(rate_, 0.f) * (loop_ ? life : std::min(life, cycle)));
    const size_t most = size_t(std::clamp(alive + 1.f, 0.f, float(std::max(maxParticles_, 0))));
    takeSpare(particles_, most);
    if (particles_.capacity() < most) particles_.reserve(most);
    if (playOnEnable_) play();
}

void ParticleEffect::onDisable() {
    media_detail::EnabledList<ParticleEffect>::remove(this);
    stop();
    // stop() lets live particles finish, so they are removed here to keep old ones from
    // reappearing when the effect is enabled again.
    clear();
}

}  // namespace engine
