#include "engine/media/particles.h"

namespace engine {
void ParticleEffect::play() {}
void ParticleEffect::stop() {}
void ParticleEffect::clear() { particles_.clear(); }
bool ParticleEffect::isPlaying() const { return false; }
void ParticleEffect::step(float) {}
void ParticleEffect::emit(int) {}
void ParticleEffect::onEnable() {}
void ParticleEffect::onDisable() {}
}  // namespace engine
