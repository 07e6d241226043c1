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

    // Every fixed step: 5 x dt of the way to the follow point, half way round to face the look point.
    void fixedUpdate() override;

protected:
    void onCreate() override;
    void start() override;
};
