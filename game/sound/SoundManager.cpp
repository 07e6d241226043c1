/*
 * Plays music on one source and all effects on another. Music keeps itself going: PlayBGM starts a
 * track and schedules its own next call. Effects pass through playEvent, which replaces whatever
 * the shared source was playing, so the zombie sounds first check that source or a lock flag. Each
 * lock is lifted by an operation scheduled by name, which must therefore stay registered in
 * describe().
 */
#include "game/sound/SoundManager.h"

#include "engine/core/random.h"
#include "engine/media/audio.h"

using Korvath::Vehicle::Utils::ObjectType;

void SoundManager::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_LoopSound);
    SERIALIZED(_EventSound);
    SERIALIZED(_ListLoopSound);
    SERIALIZED(_EvS_Button);
    SERIALIZED(_EvS_GetGear);
    SERIALIZED(_EvS_GetFuel);
    SERIALIZED(_EvS_GetItem);
    SERIALIZED(_EvS_HitBlock);
    SERIALIZED(_ZomGroupSound);
    SERIALIZED(_ZomGroupHit);
    SERIALIZED(_ZomZoneSound);
    SERIALIZED(_GateBreakSound);
    SERIALIZED(_GateOpenSound);
    SERIALIZED(_EvS_Lose);
    SERIALIZED(_OtherSounds);
    OPERATION(PlayBGM);
    OPERATION(PlayUISound);
    OPERATION(PlayZombieGroupSound);
    OPERATION(PlayZombieZoneSound);
    OPERATION(PlayZombieHitSound);
    OPERATION(PlayBreakGateSound);
    OPERATION(PlayOpenGateSound);
    OPERATION(PlayLoseSound);
    OPERATION(EnableZombieGroupSound);
    OPERATION(EnableZombieHitSound);
}

// Lists the manager's own effects for start(), which prepares them and measures their paths. An
// effect missing here would not be prepared ahead; adding one means changing the array size in the
// header too.
std::array<const SoundManager::Clip*, 11> SoundManager::effects() const {
    return {&_EvS_Button,   &_EvS_GetGear,  &_EvS_GetFuel,   &_EvS_GetItem,      &_EvS_HitBlock,  &_ZomGroupSound,
            &_ZomGroupHit, &_ZomZoneSound, &_GateBreakSound, &_GateOpenSound, &_EvS_Lose};
}

void SoundManager::start() {
    // PlayBGM steps forward before it plays, so the first track heard is the one after this index:
    // with 3 tracks and a start of 2, track 0 comes first.
    _BgmIndex = engine::random::range(0, int(_ListLoopSound.size()));
    // Every effect, and the sounds other objects play, decoded ahead with the rest of what play
    // needs (the director loads the music tracks ahead the same way), so that none is read in play.
    for (const Clip* clip : effects())
        if (!clip->path().empty()) host().resources().prepareAsset<engine::AudioClip>(clip->path());
    for (const Clip& clip : _OtherSounds)
        if (!clip.path().empty()) host().resources().prepareAsset<engine::AudioClip>(clip.path());
    // The effect source takes each effect's clip, path and all: room for the longest path now
    // (a shorter path then fits where it was).
    if (engine::AudioSource* source = _EventSound.get(); source && !source->clip()) {
        const Clip* longest = effects()[0];
        for (const Clip* clip : effects())
            if (clip->path().size() > longest->path().size()) longest = clip;
        // Setting the longest path and then an empty clip leaves the source without a clip but
        // with its room reserved. A source that already has a clip is left alone.
        source->setClip(*longest);
        source->setClip(Clip());
    }
}

void SoundManager::PlayBGM() {
    const int n = int(_ListLoopSound.size());
    // Also keeps the remainder below from dividing by zero.
    if (n == 0) return;
    _BgmIndex = (_BgmIndex + 1) % n;
    // In C++ the remainder keeps the sign of a negative index: from -5 with 3 tracks, -4 % 3 is
    // -1, which becomes 2.
    if (_BgmIndex < 0) _BgmIndex += n;
    const Clip& track = _ListLoopSound[size_t(_BgmIndex)];
    if (engine::AudioSource* source = _LoopSound.get()) {
        source->setClip(track);
        source->setVolume(0.5f);
        source->play();
    }
    const engine::AudioClip* clip = track.get();
    // Without this, skipping a track would leave the earlier call pending, and it would cut the
    // new track short. A clip that is not available counts as 0 s long, so the next track is tried
    // after 1 s.
    cancelScheduled("PlayBGM");
    schedule("PlayBGM", (clip ? clip->length() : 0.f) + 1.f);
}

void SoundManager::playEvent(const Clip& clip, float volume, bool setVolume) {
    engine::AudioSource* source = _EventSound.get();
    if (!source) return;
    if (setVolume) source->setVolume(volume);
    source->setClip(clip);
    source->play();
}

void SoundManager::PlayUISound() { playEvent(_EvS_Button, 1.f); }

void SoundManager::PlayItemSound(ObjectType objType) {
    switch (objType) {
        case ObjectType::Fuel: return playEvent(_EvS_GetFuel, 1.f);
        case ObjectType::HugeFuel:
            // The explosion is the sound of a huge fuel tank.
            if (engine::AudioSource* source = _EventSound.get()) source->setVolume(1.f);
            return;
        case ObjectType::Gear: return playEvent(_EvS_GetGear, 1.f);
        case ObjectType::Block: return playEvent(_EvS_HitBlock, 1.f);
        default: return playEvent(_EvS_GetItem, 1.f);
    }
}

void SoundManager::PlayZombieGroupSound() {
    engine::AudioSource* source = _EventSound.get();
    // Both checks come before the lock is taken, so a dropped call costs no waiting time.
    if ((source && source->isPlaying()) || !_AllowZombieGroup) return;
    _AllowZombieGroup = false;
    schedule("EnableZombieGroupSound", 5.f);
    playEvent(_ZomGroupSound, 0.5f);
}

void SoundManager::PlayZombieZoneSound() {
    engine::AudioSource* source = _EventSound.get();
    if (source && source->isPlaying()) return;
    playEvent(_ZomZoneSound, 0.5f);
}

void SoundManager::PlayZombieHitSound() {
    if (!_AllowZombieHit) return;
    _AllowZombieHit = false;
    schedule("EnableZombieHitSound", 2.f);
    // The 0 is not used: with setVolume false the source keeps its volume.
    playEvent(_ZomGroupHit, 0.f, false);
}

void SoundManager::PlayBreakGateSound() { playEvent(_GateBreakSound, 1.f); }

void SoundManager::PlayOpenGateSound() { playEvent(_GateOpenSound, 1.f); }

void SoundManager::PlayLoseSound() { playEvent(_EvS_Lose, 1.f); }

void SoundManager::EnableZombieGroupSound() { _AllowZombieGroup = true; }

void SoundManager::EnableZombieHitSound() { _AllowZombieHit = true; }
