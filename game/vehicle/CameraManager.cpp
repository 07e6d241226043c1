/*
 * Moves the camera in fixed steps toward its follow point, turns it to the look point and lays a
 * fading shake on top. Shake only sets strength, length and age; fixedUpdate ages the shake and
 * turns it into an offset. The glide position is kept apart from that offset so that the next step
 * can take the shake off again.
 */
#include "game/vehicle/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "engine/host/host.h"
#include "game/foundation/GameSettings.h"

engine::Ref<CameraManager> CameraManager::_Instance;

void CameraManager::onCreate() {
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<CameraManager>(this);
}

void CameraManager::start() {
    if (_FollowPoint) _OriginPosition = _FollowPoint->position();
    if (_LookPoint) _OriginLookPosition = _LookPoint->position();
}

void CameraManager::fixedUpdate() {
    const float dt = host().time().fixedDeltaTime();
    // The glide goes on from where it left the camera, not from the shaken position; a camera
    // placed by someone else since the last step starts from where it was placed.
    engine::Vec3 position = node().position();
    // This is the sum the last step wrote, so a match means that nothing has moved the camera
    // since.
    if (position == glidePosition_ + shakeOffset_) position = glidePosition_;
    // The share is clamped to 1 so that a long step can't overshoot: a step of 0.02 s covers 0.1
    // of the gap, one of 0.3 s all of it.
    if (_FollowPoint) position += (_FollowPoint->position() - position) * std::min(std::max(5.f * dt, 0.f), 1.f);
    if (_LookPoint) {
        engine::Quat facing = engine::lookRotation(_LookPoint->position() - position);
        node().setRotation(engine::nlerp(node().rotation(), facing, 0.5f));
    }
    glidePosition_ = position;
    shakeOffset_ = engine::Vec3(0.f);
    if (shakeStrength_ > 0.f) {
        shakeAge_ += dt;
        const float amplitude = shakeAmplitude(shakeAge_);
        if (amplitude <= 0.f) {
            shakeStrength_ = 0.f;
        } else {
            // Two sines of unrelated frequencies across the view: a rattle, not a sway.
            const float t = shakeAge_ * 6.2831853f;
            shakeOffset_ = node().right() * (amplitude * std::cos(t * 13.f)) +
                           node().up() * (amplitude * 0.6f * std::sin(t * 17.f + 1.f));
        }
    }
    if (_FollowPoint || shakeOffset_ != engine::Vec3(0.f)) node().setPosition(position + shakeOffset_);
}

float CameraManager::shakeAmplitude(float age) const {
    if (shakeStrength_ <= 0.f || shakeSeconds_ <= 0.f || age >= shakeSeconds_) return 0.f;
    // Squaring the remaining share makes the shake die quickly at first: strength 1 over 0.5 s is
    // down to 0.25 at 0.25 s.
    const float left = 1.f - age / shakeSeconds_;
    return shakeStrength_ * left * left;
}

void CameraManager::Shake(float strength, float seconds) {
    if (strength <= 0.f || seconds <= 0.f) return;
    // The settings are read from the store on every call, so a changed switch counts from the next
    // shake on.
    if (!GameSettings::Load(host().store()).screenShake) return;
    // Compares with what is left of the running shake, not its first strength; an equal one
    // restarts it.
    if (strength < shakeAmplitude(shakeAge_)) return;
    shakeStrength_ = strength;
    shakeSeconds_ = seconds;
    shakeAge_ = 0.f;
}

void CameraManager::SnapToAnchors() {
    shakeOffset_ = engine::Vec3(0.f);
    shakeStrength_ = 0.f;
    if (_FollowPoint) node().setPosition(_FollowPoint->position());
    // The position must be set first, because the facing is measured from it.
    if (_LookPoint) node().setRotation(engine::lookRotation(_LookPoint->position() - node().position()));
}

void CameraManager::ResetPosition() {
    if (_FollowPoint) _FollowPoint->setPosition(_OriginPosition);
    if (_LookPoint) _LookPoint->setPosition(_OriginLookPosition);
}
