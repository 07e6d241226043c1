/*
 * Each frame looks up the car among this node and its parents, then either stops the audio source
 * or sets its pitch and volume from one speed value.
 */
#include "game/vehicle/EngineSound.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/media/audio.h"
#include "game/vehicle/CarBehavior.h"

void EngineSound::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Source);
    SERIALIZED(_IdlePitch);
    SERIALIZED(_FullPitch);
    SERIALIZED(_IdleVolume);
    SERIALIZED(_FullVolume);
}

CarBehavior* EngineSound::car() const {
    for (engine::Node* n = &node(); n; n = n->parent())
        if (auto* c = n->object().getComponent<CarBehavior>()) return c;
    return nullptr;
}

void EngineSound::start() {
    if (!_Source) _Source = engine::Ref<engine::AudioSource>(object().getComponent<engine::AudioSource>());
}

void EngineSound::update() {
    engine::AudioSource* source = _Source.get();
    CarBehavior* c = car();
    if (!source || !c) return;
    // A finished run alone does not silence the engine: the car must also be force-stopped.
    // _OnDead silences it at once.
    if (c->_OnDead || (c->RunOver() && c->_ForceStop)) {
        if (source->isPlaying()) source->stop();
        return;
    }
    // A standing car idles; a driving one follows its speed factor (0.5 in slow zones).
    const float speed = c->_ForceStop ? 0.f : std::clamp(c->_FowardSpeedRate, 0.f, 1.f);
    // With the default fields, speed 0.5 gives pitch 0.7 + 0.65 x 0.5 = 1.025 and volume 0.21.
    source->setPitch(_IdlePitch + (_FullPitch - _IdlePitch) * speed);
    source->setVolume(_IdleVolume + (_FullVolume - _IdleVolume) * speed);
    if (!source->isPlaying() && source->clip()) source->play();
}
