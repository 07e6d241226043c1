#pragma once
// The player's settings: music, sound effects, vibration and screen shake, each on or off, and
// the mute that silences all sound over the two sound switches without changing them. Kept in
// the persistent store (1 on, 0 off; the switches on and the mute off when nothing is stored),
// so they hold on the next start.
namespace engine {
class Host;
class Store;
}

struct GameSettings {
    bool music = true;
    bool effects = true;
    bool vibration = true;
    // The camera's short shake on hits.
    bool screenShake = true;
    bool muted = false;

    static GameSettings Load(engine::Store& store);
    // Writes every key; a failed write is logged by the store and the values stay in use.
    void Save(engine::Store& store) const;
    // Writes the mute alone.
    void SaveMuted(engine::Store& store) const;
    // Switches the host's music and effects buses and its mute.
    void ApplyAudio(engine::Host& host) const;
    // Loads the host's stored settings and applies the sound ones.
    static GameSettings LoadAndApply(engine::Host& host);
};

// A short vibration for a hit, a block or an explosion, unless the player switched vibration
// off. strength 0..1.
void Vibrate(engine::Host& host, float strength, int milliseconds);
