#include "game/vehicle/CameraManager.h"

#include <algorithm>

#include "engine/host/host.h"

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
    engine::Vec3 position = node().position();
    if (_FollowPoint) {
        position += (_FollowPoint->position() - position) * std::min(std::max(5.f * dt, 0.f), 1.f);
        node().setPosition(position);
    }
    if (_LookPoint) {
        engine::Quat facing = engine::lookRotation(_LookPoint->position() - position);
        node().setRotation(engine::nlerp(node().rotation(), facing, 0.5f));
    }
}

void CameraManager::SnapToAnchors() {
    if (_FollowPoint) node().setPosition(_FollowPoint->position());
    if (_LookPoint) node().setRotation(engine::lookRotation(_LookPoint->position() - node().position()));
}

void CameraManager::ResetPosition() {
    if (_FollowPoint) _FollowPoint->setPosition(_OriginPosition);
    if (_LookPoint) _LookPoint->setPosition(_OriginLookPosition);
}
