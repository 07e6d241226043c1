#pragma once
// Sounds: clips loaded from Ogg Vorbis or WAV files, sources that play them, and the list of playing voices
// the platform's mixer consumes each frame.
//
// Time: a source's play position is measured in scaled game time (Host::time().time()), so
// pausing the game with timeScale 0 keeps a playing source "playing". The mixer itself plays
// in real time; the two only differ while the time scale is not 1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/media/wav.h"

namespace engine {

// Decoded sound data shared by every source that plays it.
class AudioClip {
public:
    // Loads "<path>.ogg", "<path>.wav" or "<path>" under the content folder, the first that
    // exists, decoded whole; a missing or broken file is
    // logged and gives nullptr. Used by AssetRef<AudioClip>.
    static std::shared_ptr<AudioClip> load(Resources& resources, const std::string& path);
    // The same load a slice at a time (Resources::prepareAsset): an Ogg file decodes about a
    // second of sound per slice, a WAV file loads in one.
    static std::unique_ptr<AssetSlices<AudioClip>> loadInSlices(Resources& resources, const std::string& path);
    // A clip made in code from interleaved samples in -1..1; nullptr (logged) when the rate or
    // channel count is not positive.
    static std::shared_ptr<AudioClip> fromSamples(std::vector<float> samples, int sampleRate, int channels,
                                                  std::string name = "generated");
    const std::string& name() const { return name_; }
    // Seconds of sound.
    float length() const { return pcm_ ? pcm_->lengthSeconds() : 0.f; }
    const std::shared_ptr<const PcmSound>& pcm() const { return pcm_; }

private:
    std::string name_;
    std::shared_ptr<const PcmSound> pcm_;
};

// Which of the player's volume switches a source follows.
enum class AudioBus { Effects, Music };
template <>
struct EnumNames<AudioBus> {
    static const std::vector<std::pair<int, const char*>>& names();
};

// Plays one clip at a time at its node (sounds are not positional). Volume is clamped to 0..1.
class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::clip_>("clip");
        t.template field<&Self::volume_>("volume");
        t.template field<&Self::loop_>("loop");
        t.template field<&Self::playOnEnable_>("playOnEnable");
        t.template field<&Self::bus_>("bus");
        t.template field<&Self::pitch_>("pitch");
        OPERATION(play);
        OPERATION(stop);
    }
    // Changing the clip stops the source.
    void setClip(const AssetRef<AudioClip>& clip);
    void setClip(std::shared_ptr<AudioClip> clip);
    AudioClip* clip() const { return clip_.get(); }

    // Plays the clip from its start (restarting it when already playing). Does nothing, apart
    // from a logged warning, without a clip or while the source is disabled.
    void play();
    // Plays `clip` once on top of the main clip, at volume() * volumeScale; it cannot be stopped
    // except by stop() or disabling the source.
    void playOneShot(const AssetRef<AudioClip>& clip, float volumeScale = 1.f);
    // Silences the main clip and every one-shot.
    void stop();
    // True from play() for the clip's length in game time, forever while looping.
    bool isPlaying() const;
    // Seconds of game time since play(), 0 when stopped.
    float playTime() const;

    float volume() const { return volume_; }
    void setVolume(float v);
    bool loop() const { return loop_; }
    // Takes effect at once for a playing clip.
    void setLoop(bool loop) { loop_ = loop; }
    bool playOnEnable() const { return playOnEnable_; }
    AudioBus bus() const { return bus_; }
    void setBus(AudioBus bus) { bus_ = bus; }
    // Playback speed of the main clip (1 = as recorded); it raises the pitch with the speed.
    // Clamped to 0.25..4. The play position in game time does not follow it.
    float pitch() const { return pitch_; }
    void setPitch(float pitch);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        double start;
        float volumeScale;
        uint64_t id;
    };
    double now() const;
    double freshStart();

    AssetRef<AudioClip> clip_;
    float volume_ = 1.f;
    bool loop_ = false;
    bool playOnEnable_ = false;
    AudioBus bus_ = AudioBus::Effects;
    float pitch_ = 1.f;

    bool playing_ = false;
    double start_ = 0.0;
    double lastStart_ = -1.0;
    uint64_t id_ = 0;
    std::vector<OneShot> oneShots_;
};

// One sounding clip, as the platform mixer wants it (fields match its Voice).
struct PlayingVoice {
    uint64_t id = 0;                           // stable for as long as it plays
    std::shared_ptr<const PcmSound> sound;
    double startTime = 0.0;                    // a new value means "restart"
    float volume = 1.f;
    bool loop = false;
    float pitch = 1.f;
};

// Lists the voices of every playing source of its host, for the platform's mixer.
class AudioSystem : public HostSystem {
public:
    explicit AudioSystem(Host& host) : host_(host) {}
    // The running host's audio system, or nullptr when none was installed.
    static AudioSystem* current();
    // Every voice that sounds now, ordered by id. The list does not depend on muted(): the
    // adapter passes muted() to the mixer. Voices of a switched-off bus are listed at volume 0,
    // so that they keep their place and come back where they are.
    std::vector<PlayingVoice> playingVoices() const;
    // Global mute, e.g. the player's sound option.
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // The player's music and effects switches.
    void setBusOn(AudioBus bus, bool on) { (bus == AudioBus::Music ? musicOn_ : effectsOn_) = on; }
    bool busOn(AudioBus bus) const { return bus == AudioBus::Music ? musicOn_ : effectsOn_; }
    // Paused (the pause menu, or an outside SDK covering the game): the platform's mixer holds
    // every voice where it is.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

private:
    Host& host_;
    bool muted_ = false;
    bool paused_ = false;
    bool musicOn_ = true;
    bool effectsOn_ = true;
};

}  // namespace engine
