#pragma once
// Music and every sound effect through two sources: one for music, one shared by the effects
// (a new effect cuts the previous one off). Rotates the music by itself and throttles the
// zombie sounds. Has its effects decoded ahead from the game's start (under the splash and the
// loading screen), so that no frame of play reads or decodes one. Reach it through
// Overlord::_Instance->_SoundManager.
#include <array>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "game/foundation/utils.h"

namespace engine {
class AudioSource;
class AudioClip;
}  // namespace engine

class SoundManager : public engine::Component {
    ENGINE_COMPONENT(SoundManager, engine::Component)
public:
    using Clip = engine::AssetRef<engine::AudioClip>;

    // Music source.
    engine::Ref<engine::AudioSource> _LoopSound;
    // The source every effect plays on, one at a time.
    engine::Ref<engine::AudioSource> _EventSound;
    // Music tracks, played in list order from a random start.
    std::vector<Clip> _ListLoopSound;
    Clip _EvS_Button;
    Clip _EvS_GetGear;
    Clip _EvS_GetFuel;
    Clip _EvS_GetItem;
    Clip _EvS_HitBlock;
    Clip _ZomGroupSound;
    Clip _ZomGroupHit;
    Clip _ZomZoneSound;
    Clip _GateBreakSound;
    Clip _GateOpenSound;
    // Played when the run is lost.
    Clip _EvS_Lose;
    // Sounds that other objects play (the car's engine and saws, explosions), decoded ahead with
    // the manager's own.
    std::vector<Clip> _OtherSounds;

    // The zombie-group sound may play (cleared for 5 s after it played).
    bool _AllowZombieGroup = true;
    // The zombie-hit sound may play (cleared for 2 s after it played).
    bool _AllowZombieHit = true;
    // Index in _ListLoopSound of the track playing.
    int _BgmIndex = 0;

    static void describe(engine::TypeBuilder<Self>& t);

    // Plays the next track at volume 0.5 and schedules "PlayBGM" again after its length + 1 s;
    // a call while a track plays skips to the next one. With no tracks it does nothing.
    void PlayBGM();
    // Button press, volume 1.
    void PlayUISound();
    // The item sound of a passed gate, volume 1; HugeFuel plays nothing.
    void PlayItemSound(Korvath::Vehicle::Utils::ObjectType objType);
    // Volume 0.5; dropped (without starting the 5 s lock) while an effect plays or while locked.
    void PlayZombieGroupSound();
    // Volume 0.5; dropped while an effect plays.
    void PlayZombieZoneSound();
    // At most once per 2 s; interrupts any effect and keeps the volume the last effect set.
    void PlayZombieHitSound();
    // Final gate breaks / opens, volume 1.
    void PlayBreakGateSound();
    void PlayOpenGateSound();
    // The defeat sound on the effect source, at volume 1.
    void PlayLoseSound();
    // Scheduled by name to lift the throttles.
    void EnableZombieGroupSound();
    void EnableZombieHitSound();

protected:
    void start() override;

private:
    std::array<const Clip*, 11> effects() const;
    void playEvent(const Clip& clip, float volume, bool setVolume = true);
};
