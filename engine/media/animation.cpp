#include "engine/media/animation.h"

namespace engine {
void FieldCodec<Keyframe>::load(Keyframe&, const Json&, LoadContext&) {}
Json FieldCodec<Keyframe>::save(const Keyframe&, SaveContext&) { return Json::object(); }
void Animator::setTrigger(const std::string&) {}
void Animator::resetTrigger(const std::string&) {}
bool Animator::isTriggerSet(const std::string&) const { return false; }
void Animator::play(const std::string&, int, float) {}
void Animator::crossFade(const std::string&, float, int) {}
const std::string& Animator::currentState(int) const { static const std::string none; return none; }
float Animator::normalizedTime(int) const { return 0.f; }
bool Animator::isInTransition(int) const { return false; }
const AnimationClip* Animator::findClip(const std::string&) const { return nullptr; }
void Animator::step(float) {}
void Animator::onEnable() {}
bool ClipPlayer::play(const std::string&) { return false; }
bool ClipPlayer::crossFade(const std::string&, float) { return false; }
void ClipPlayer::stop() {}
void ClipPlayer::stopClip(const std::string&) {}
void ClipPlayer::setNormalizedTime(const std::string&, float) {}
float ClipPlayer::normalizedTime(const std::string&) const { return 0.f; }
bool ClipPlayer::isPlaying(const std::string&) const { return false; }
bool ClipPlayer::isPlaying() const { return false; }
void ClipPlayer::setLayer(const std::string&, int) {}
const AnimationClip* ClipPlayer::findClip(const std::string&) const { return nullptr; }
void ClipPlayer::step(float) {}
void ClipPlayer::onEnable() {}
}  // namespace engine
