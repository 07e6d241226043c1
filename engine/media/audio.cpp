/*
 * Turns sound files or raw samples into shared PCM clips and tracks which of them each source is
 * playing. Nothing is mixed here: play() and playOneShot() only record a start time and a voice
 * id, and whether a voice has ended is worked out from game time when asked. playingVoices() walks
 * the host's enabled sources and builds a fresh voice list from those records. A source must be
 * enabled, and have its clip set, before play() takes effect.
 */
#include "engine/media/audio.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/media/enabled_list.h"
#include "engine/media/ogg.h"

namespace engine {

namespace {
// Ids start at 1, so 0 in a source's id_ can mean that it has had no voice yet.
uint64_t nextVoiceId() {
    static uint64_t last = 0;
    return ++last;
}
}  // namespace

// ---------------- clips ----------------

std::shared_ptr<AudioClip> AudioClip::load(Resources& resources, const std::string& path) {
    // Music and long effects ship as Ogg Vorbis, short ones and loops as WAV; one name, either form.
    std::string file = resolveContentPath(resources.contentDir(), path, {".ogg", ".wav", ""});
    if (file.empty()) {
        log::error("audio clip '" + path + "': no such file under the content folder");
        return nullptr;
    }
    auto pcm = std::make_shared<PcmSound>();
    std::string error;
    // The size test guards the subtraction: with a name shorter than four characters, size() - 4
    // would wrap to a huge offset and compare would throw.
    const bool ogg = file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0;
    if (!(ogg ? loadOgg(file, *pcm, error) : loadWav(file, *pcm, error))) {
        log::error("audio clip '" + path + "': " + error);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = path;
    clip->pcm_ = std::move(pcm);
    return clip;
}

namespace {
// Loads one clip over several step() calls; step() returns true while more work remains. The first
// call opens the file, later ones decode a slice each, and the last builds the clip. result()
// stays null until then, and after a failure.
class ClipSlices : public AssetSlices<AudioClip> {
public:
    ClipSlices(Resources& resources, std::string path) : resources_(resources), path_(std::move(path)) {}
    bool step() override {
        if (!opened_) {
            opened_ = true;
            const std::string file = resolveContentPath(resources_.contentDir(), path_, {".ogg", ".wav", ""});
            // An unresolved path comes back empty, so it fails the size test and takes this branch
            // too.
            if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".ogg") != 0) {
                // Missing (logged by load) or not Ogg: short enough to load in one go.
                clip_ = AudioClip::load(resources_, path_);
                return false;
            }
            std::string error;
            if (decoder_.open(file, error)) return true;
            log::error("audio clip '" + path_ + "': " + error);
            return false;
        }
        if (decoder_.decode(kFramesPerSlice)) return true;
        auto pcm = std::make_shared<PcmSound>();
        std::string error;
        if (!decoder_.finish(*pcm, error)) {
            log::error("audio clip '" + path_ + "': " + error);
            return false;
        }
        const int rate = pcm->sampleRate, channels = pcm->channels;
        clip_ = AudioClip::fromSamples(std::move(pcm->samples), rate, channels, path_);
        return false;
    }
    std::shared_ptr<AudioClip> result() override { return clip_; }

private:
    // About a second of the game's music: some 2 ms of decoding.
    static constexpr int kFramesPerSlice = 22050;
    // Held by reference, so the Resources object must outlive the loader.
    Resources& resources_;
    std::string path_;
    bool opened_ = false;
    OggDecoder decoder_;
    std::shared_ptr<AudioClip> clip_;
};
}  // namespace

std::unique_ptr<AssetSlices<AudioClip>> AudioClip::loadInSlices(Resources& resources, const std::string& path) {
    return std::make_unique<ClipSlices>(resources, path);
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::vector<float> samples, int sampleRate, int channels,
                                                  std::string name) {
    if (sampleRate <= 0 || channels <= 0) {
        log::error("audio clip '" + name + "': needs a positive sample rate and channel count");
        return nullptr;
    }
    auto pcm = std::make_shared<PcmSound>();
    pcm->sampleRate = sampleRate;
    pcm->channels = channels;
    pcm->samples = std::move(samples);
    // Drops an incomplete last frame so that the sample count is a multiple of the channels: 7
    // stereo samples become 6, which is 3 frames.
    pcm->samples.resize(pcm->samples.size() - pcm->samples.size() % size_t(channels));
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->pcm_ = std::move(pcm);
    return clip;
}

// ---------------- sources ----------------

double AudioSource::now() const { return host().time().time(); }

// Start times strictly increase within a source, as play() and playOneShot() share lastStart_. Two
// plays while the game is paused at 5 s get 5 and 5.000001.
double AudioSource::freshStart() {
    // The mixer restarts a voice when its start time changes; two plays at one game time (a
    // paused game) still have to restart it.
    double t = now();
    if (t <= lastStart_) t = lastStart_ + 1e-6;
    lastStart_ = t;
    return t;
}

// Silences the main voice until play() is called again. One-shots hold their own clips and carry
// on.
void AudioSource::setClip(const AssetRef<AudioClip>& clip) {
    playing_ = false;
    clip_ = clip;
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    playing_ = false;
    clip_ = AssetRef<AudioClip>(std::move(clip));
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        log::warn("AudioSource on '" + object().name() + "': play() while disabled is ignored");
        return;
    }
    if (!clip_.get()) {
        log::warn("AudioSource on '" + object().name() + "': play() without a clip" +
                  (clip_.path().empty() ? std::string() : " ('" + clip_.path() + "' did not load)"));
        playing_ = false;
        return;
    }
    playing_ = true;
    start_ = freshStart();
    // The id is kept across plays, so a replay is the same voice with a new start time, not a
    // second voice on top of the first.
    if (id_ == 0) id_ = nextVoiceId();
}

void AudioSource::playOneShot(const AssetRef<AudioClip>& clip, float volumeScale) {
    if (!isActiveAndEnabled()) return;
    std::shared_ptr<AudioClip> c = clip.shared();
    if (!c) {
        log::warn("AudioSource on '" + object().name() + "': one-shot without a clip");
        return;
    }
    double t = now();
    // Finished one-shots are removed only when another is added or on stop(); until then
    // playingVoices() skips them. A 0.5 s shot started at 2 s counts as over from 2.5 s.
    std::erase_if(oneShots_, [t](const OneShot& s) { return t - s.start >= double(s.clip->length()); });
    oneShots_.push_back({std::move(c), freshStart(), std::max(volumeScale, 0.f), nextVoiceId()});
}

void AudioSource::stop() {
    playing_ = false;
    oneShots_.clear();
}

// playing_ stays true after a non-looping clip runs out, so the clock has the last word: a 2 s
// clip started at 10 s reports false from 12 s.
bool AudioSource::isPlaying() const {
    if (!playing_ || destroyed()) return false;
    AudioClip* c = clip_.get();
    if (!c) return false;
    return loop_ || now() - start_ < double(c->length());
}

// Not wrapped for loops: 3 s into a looping 2 s clip this gives 3, not 1.
float AudioSource::playTime() const { return isPlaying() ? float(now() - start_) : 0.f; }

void AudioSource::setVolume(float v) { volume_ = clamp01(v); }

void AudioSource::onEnable() {
    media_detail::EnabledList<AudioSource>::add(this);
    // Testing the clip first keeps a source without one from logging play()'s warning each time it
    // is enabled.
    if (playOnEnable_ && clip_.get()) play();
}

// Ends one-shots as well, so enabling again resumes nothing; the clip starts over only if
// playOnEnable_ is set.
void AudioSource::onDisable() {
    stop();
    media_detail::EnabledList<AudioSource>::remove(this);
}

// ---------------- system ----------------

AudioSystem* AudioSystem::current() {
    Host* h = Host::currentOrNull();
    return h ? h->system<AudioSystem>() : nullptr;
}

const std::vector<std::pair<int, const char*>>& EnumNames<AudioBus>::names() {
    static const std::vector<std::pair<int, const char*>> n{{int(AudioBus::Effects), "Effects"},
                                                            {int(AudioBus::Music), "Music"}};
    return n;
}

// Zero and negative values become 0.25, and 8 becomes 4.
void AudioSource::setPitch(float pitch) { pitch_ = std::clamp(pitch, 0.25f, 4.f); }

std::vector<PlayingVoice> AudioSystem::playingVoices() const {
    std::vector<PlayingVoice> out;
    for (AudioSource* s : media_detail::EnabledList<AudioSource>::of(host_)) {
        // Voices on a switched-off bus are still listed, at volume 0. Their start times stand, so
        // they are heard at the point they have reached when the bus comes back on.
        const float gain = busOn(s->bus_) ? 1.f : 0.f;
        if (s->isPlaying())
            out.push_back({s->id_, s->clip()->pcm(), s->start_, s->volume_ * gain, s->loop_, s->pitch_});
        double t = s->now();
        for (auto& shot : s->oneShots_)
            if (t - shot.start < double(shot.clip->length()))
                out.push_back({shot.id, shot.clip->pcm(), shot.start, s->volume_ * shot.volumeScale * gain, false});
    }
    // Ids are unique and handed out in rising order, so the result does not depend on the order in
    // which sources were enabled.
    std::sort(out.begin(), out.end(), [](const PlayingVoice& a, const PlayingVoice& b) { return a.id < b.id; });
    return out;
}

}  // namespace engine
