#pragma once
// The play scene's camera rig: glides toward a follow point and turns to face a look point, both
// moved by the car. One per scene.
#include "engine/core/fields.h"

class CameraManager : public engine::Component {
    ENGINE_COMPONENT(CameraManager, engine::Component)
public:
    // The rig of the loaded scene; a second rig destroys its own scene object when created.
    static engine::Ref<CameraManager> _Instance;

    // Where the camera glides to; the director hands the same node to each car as its camera point.
    engine::Ref<engine::Node> _FollowPoint;
    // What the camera looks at; the car pulls it toward itself.
    engine::Ref<engine::Node> _LookPoint;
    // World positions of the two anchors when the rig started.
    engine::Vec3 _OriginPosition{0.f};
    engine::Vec3 _OriginLookPosition{0.f};

    static void describe(engine::TypeBuilder<Self>& t) {
        SERIALIZED(_FollowPoint);
        SERIALIZED(_LookPoint);
        OPERATION(ResetPosition);
    }

    // The look point node (null when the scene set none).
    engine::Node* LookPoint() const { return _LookPoint.get(); }
    // Puts both anchors back where they were at start; the camera itself glides back step by step.
    void ResetPosition();
    // Puts the camera on its follow point, facing the look point, at once (a new level under
    // the loading overlay: no flight back along the road).
    void SnapToAnchors();

    // A short shake drawn on top of the follow motion: `strength` world units at first, dying
    // out over `seconds`. A stronger shake replaces a weaker one still running. Nothing happens
    // when the player switched screen shake off. The shake never feeds back into the glide, and
    // it draws no random numbers, so it changes nothing the game rolls next.
    void Shake(float strength, float seconds);
    // The offset the shake adds to the camera's position now (zero when still).
    engine::Vec3 ShakeOffset() const { return shakeOffset_; }

    // Every fixed step: 5 x dt of the way to the follow point, half way round to face the look
    // point; then the shake's offset on top.
    void fixedUpdate() override;

protected:
    void onCreate() override;
    void start() override;

private:
    // The shake's amplitude now for a shake `age` seconds old.
    float shakeAmplitude(float age) const;

    // Where the glide put the camera (the position without the shake).
    engine::Vec3 glidePosition_{0.f};
    engine::Vec3 shakeOffset_{0.f};
    float shakeStrength_ = 0.f;
    float shakeSeconds_ = 0.f;
    float shakeAge_ = 0.f;
};
