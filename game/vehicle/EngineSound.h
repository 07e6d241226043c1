#pragma once
// The car's engine: a looping sound whose pitch and loudness follow the car's forward speed;
// it idles while the car waits and falls silent once the run is over.
#include "engine/core/fields.h"

namespace engine {
class AudioSource;
}
class CarBehavior;

class EngineSound : public engine::Component {
    ENGINE_COMPONENT(EngineSound, engine::Component)
public:
    // The looping engine source (on this object when not set).
    engine::Ref<engine::AudioSource> _Source;
    // Pitch at standstill and at full speed.
    float _IdlePitch = 0.7f;
    float _FullPitch = 1.35f;
    // Volume at standstill and at full speed.
    float _IdleVolume = 0.12f;
    float _FullVolume = 0.3f;

    static void describe(engine::TypeBuilder<Self>& t);
    void update() override;

protected:
    void start() override;

private:
    CarBehavior* car() const;
};
