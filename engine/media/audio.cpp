#include "engine/media/audio.h"

namespace engine {
std::shared_ptr<AudioClip> AudioClip::load(Resources&, const std::string&) { return nullptr; }
std::shared_ptr<AudioClip> AudioClip::fromSamples(std::vector<float>, int, int, std::string) { return nullptr; }
void AudioSource::setClip(const AssetRef<AudioClip>& clip) { clip_ = clip; }
void AudioSource::setClip(std::shared_ptr<AudioClip> clip) { clip_ = AssetRef<AudioClip>(std::move(clip)); }
void AudioSource::play() {}
void AudioSource::playOneShot(const AssetRef<AudioClip>&, float) {}
void AudioSource::stop() {}
bool AudioSource::isPlaying() const { return false; }
float AudioSource::playTime() const { return 0.f; }
void AudioSource::setVolume(float v) { volume_ = v; }
void AudioSource::onEnable() {}
void AudioSource::onDisable() {}
AudioSystem* AudioSystem::current() { return nullptr; }
std::vector<PlayingVoice> AudioSystem::playingVoices() const { return {}; }
}  // namespace engine
