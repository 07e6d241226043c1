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
    if (particles_.capacity() < need && particles_.empty()) {
        // The smallest kept storage that holds the burst.
        std::vector<std::vector<Particle>>& spares = spareStorage();
        auto best = spares.end();
        for (auto it = spares.begin(); it != spares.end(); ++it)
            if (it->capacity() >= need && (best == spares.end() || it->capacity() < best->capacity())) best = it;
        if (best != spares.end()) {
            particles_.swap(*best);
            if (best->capacity() == 0) spares.erase(best);
        }
    }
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
    float inCycle = std::min(cycleTime_, cycle) - std::min(before, cycle);
    if (rate_ > 0.f) {
        rateCarry_ += rate_ * inCycle;
        int n = int(rateCarry_);
        rateCarry_ -= float(n);
        emit(n);
    }
    if (cycleTime_ >= cycle) {
        if (loop_) {
            cycleTime_ = std::fmod(cycleTime_, cycle);
            emit(burstCount_);
        } else {
            emitting_ = false;
        }
    }
}

void ParticleEffect::onEnable() {
    media_detail::EnabledList<ParticleEffect>::add(this);
    if (playOnEnable_) play();
}

void ParticleEffect::onDisable() {
    media_detail::EnabledList<ParticleEffect>::remove(this);
    stop();
    clear();
}

}  // namespace engine
