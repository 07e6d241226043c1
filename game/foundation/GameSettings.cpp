/*
 * Moves the player's switches between the persistent store and a plain value, and pushes the sound
 * ones to the audio system. Each load builds a separate value, so a change in one copy reaches
 * other readers only after it is saved. Sound follows a change once ApplyAudio runs, while
 * vibration is looked up in the store at each pulse.
 */
#include "game/foundation/GameSettings.h"

#include "engine/host/host.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/storage/store.h"

namespace {
const char* const kMusicKey = "Settings.Music";
const char* const kEffectsKey = "Settings.Effects";
const char* const kVibrationKey = "Settings.Vibration";
const char* const kScreenShakeKey = "Settings.ScreenShake";
const char* const kMutedKey = "Settings.Muted";
}  // namespace

GameSettings GameSettings::Load(engine::Store& store) {
    GameSettings s;
    // Any non-zero number counts as on: a stored 2 loads as true and the next Save writes it back
    // as 1.
    s.music = store.getInt(kMusicKey, 1) != 0;
    s.effects = store.getInt(kEffectsKey, 1) != 0;
    s.vibration = store.getInt(kVibrationKey, 1) != 0;
    s.screenShake = store.getInt(kScreenShakeKey, 1) != 0;
    s.muted = store.getInt(kMutedKey, 0) != 0;
    return s;
}

void GameSettings::Save(engine::Store& store) const {
    store.setInt(kMusicKey, music ? 1 : 0);
    store.setInt(kEffectsKey, effects ? 1 : 0);
    store.setInt(kVibrationKey, vibration ? 1 : 0);
    store.setInt(kScreenShakeKey, screenShake ? 1 : 0);
    SaveMuted(store);
}

void GameSettings::SaveMuted(engine::Store& store) const { store.setInt(kMutedKey, muted ? 1 : 0); }

void GameSettings::ApplyAudio(engine::Host& host) const {
    // A host without an audio system is skipped, and the loaded values stay usable.
    if (auto* audio = host.system<engine::AudioSystem>()) {
        audio->setBusOn(engine::AudioBus::Music, music);
        audio->setBusOn(engine::AudioBus::Effects, effects);
        audio->setMuted(muted);
    }
}

GameSettings GameSettings::LoadAndApply(engine::Host& host) {
    GameSettings s = Load(host.store());
    s.ApplyAudio(host);
    return s;
}

void Vibrate(engine::Host& host, float strength, int milliseconds) {
    // Only the saved switch counts here; a change held in some GameSettings value has no effect
    // until Save.
    if (!GameSettings::Load(host.store()).vibration) return;
    engine::haptics::pulse(strength, milliseconds);
}
