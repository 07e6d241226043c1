/*
 * Mixes the game's current voices into the sound device's float buffers, resampling, ramping and
 * limiting them on SDL's audio thread. The main thread passes the wanted voices to submit(), which
 * reconciles them with the Mixer's table under the device lock. Later callback() has render() add
 * each unfinished voice to a stereo scratch buffer through mixVoice(), then apply the master gain
 * and the limiter. Both threads meet in the Mixer, so changing it while the device runs needs the
 * lock. open() fills in the rates before it starts the callbacks, and close() stops them before it
 * clears the table.
 */
#include "engine/platform/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Long enough to hide the click of a cut, short enough that a stop still feels instant.
constexpr double kRampSeconds = 0.005;
// How fast the limiter lets the level back up after a peak: slow enough not to pump audibly.
constexpr double kLimiterReleaseSeconds = 0.25;

}  // namespace

// Everything the audio thread touches; guarded by the device lock.
struct AudioOutput::Mixer {
  struct Playing {
    std::uint64_t id = 0;
    std::shared_ptr<const PcmSound> sound;
    double startTime = 0.0;
    float volume = 0.0f;
    float gain = 0.0f;  // follows volume (or 0 when leaving) a ramp step per frame
    float pitch = 1.0f;
    bool loop = false;
    bool leaving = false;
    // Set by mixVoice() when a one-shot runs out or a fade reaches zero. A finished one-shot stays
    // in the table while its id is still submitted, so that submit() recognises it and does not
    // start it again.
    bool done = false;
    double pos = 0.0;  // in source frames
  };

  int rate = 0;
  int channels = 0;
  float rampStep = 1.0f;
  bool paused = false;
  bool muted = false;
  float master = 1.0f;
  float limiter = 1.0f;  // the limiter's gain: drops at once on a peak, recovers slowly
  float limiterRelease = 0.0f;
  std::vector<Playing> playing;
  std::vector<float> mix;  // stereo scratch, sized at open so the audio thread never allocates

  void render(float* out, int frames);
  void mixVoice(Playing& p, int frames);
};

void AudioOutput::Mixer::mixVoice(Playing& p, int frames) {
  const PcmSound& s = *p.sound;
  const std::size_t count = s.samples.size() / s.channels;
  // Source frames per output frame: a 22050 Hz sound on a 44100 Hz device at pitch 2 gives 0.5 * 2
  // = 1.
  const double step = static_cast<double>(s.sampleRate) / rate * static_cast<double>(p.pitch);
  const float target = p.leaving ? 0.0f : p.volume;
  const bool stereo = s.channels == 2;
  for (int f = 0; f < frames && !p.done; ++f) {
    // The min and max land the ramp exactly on its target, so the gain neither swings around it
    // nor misses the zero that ends a fade.
    if (p.gain < target)
      p.gain = std::min(target, p.gain + rampStep);
    else if (p.gain > target)
      p.gain = std::max(target, p.gain - rampStep);

    const auto i0 = static_cast<std::size_t>(p.pos);
    const float t = static_cast<float>(p.pos - static_cast<double>(i0));
    std::size_t i1 = i0 + 1;
    // Blending needs the following frame, and wrapping its index to 0 keeps the read inside the
    // samples even for a one-frame sound. With 100 frames and pos 99.25, a loop takes 0.75 of
    // frame 99 and 0.25 of frame 0.
    const bool pastEnd = i1 >= count;
    if (pastEnd) i1 = 0;
    // Past the last frame a one-shot fades into silence; a loop runs into its own start.
    const float w1 = (pastEnd && !p.loop) ? 0.0f : t;
    float l, r;
    if (stereo) {
      l = s.samples[2 * i0] * (1.0f - t) + s.samples[2 * i1] * w1;
      r = s.samples[2 * i0 + 1] * (1.0f - t) + s.samples[2 * i1 + 1] * w1;
    } else {
      l = r = s.samples[i0] * (1.0f - t) + s.samples[i1] * w1;
    }
    mix[2 * f] += l * p.gain;
    mix[2 * f + 1] += r * p.gain;

    p.pos += step;
    if (p.pos >= static_cast<double>(count)) {
      // fmod keeps the fraction and copes with steps longer than the sound: with 3 frames, 2.5 + 4
      // = 6.5 wraps to 0.5.
      if (p.loop)
        p.pos = std::fmod(p.pos, static_cast<double>(count));
      else
        p.done = true;
    }
    if (p.leaving && p.gain <= 0.0f) p.done = true;
  }
}

void AudioOutput::Mixer::render(float* out, int frames) {
  const float masterTarget = (paused || muted) ? 0.0f : 1.0f;
  // Pausing lets the master ramp reach zero first, with the voices still moving; from the next
  // call on they are not mixed and so hold their place. Muting alone never takes this exit, so
  // muted voices go on advancing.
  if (paused && master <= 0.0f) {
    std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
    return;
  }
  std::fill(mix.begin(), mix.begin() + 2 * frames, 0.0f);
  for (Playing& p : playing)
    if (!p.done) mixVoice(p, frames);
  for (int f = 0; f < frames; ++f) {
    if (master < masterTarget)
      master = std::min(masterTarget, master + rampStep);
    else if (master > masterTarget)
      master = std::max(masterTarget, master - rampStep);
    float l = mix[2 * f] * master;
    float r = mix[2 * f + 1] * master;
    // Stereo-linked peak limiter: instant attack, so the ceiling always holds.
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // With the limiter at 1, a peak of 1.78 needs 0.89 / 1.78 = 0.5. A peak the present gain
    // already holds down yields 1, which starts the release below.
    const float needed = peak * limiter > kCeiling ? kCeiling / peak : 1.0f;
    if (needed < limiter)
      limiter = needed;
    else
      limiter = std::min(1.0f, limiter + limiterRelease);
    // A release step can lift the gain slightly past what this frame allows, and the clamp catches
    // that excess.
    l = std::clamp(l * limiter, -kCeiling, kCeiling);
    r = std::clamp(r * limiter, -kCeiling, kCeiling);
    float* frame = out + static_cast<std::size_t>(f) * channels;
    if (channels == 1) {
      frame[0] = 0.5f * (l + r);
    } else {
      frame[0] = l;
      frame[1] = r;
      for (int c = 2; c < channels; ++c) frame[c] = 0.0f;
    }
  }
}

AudioOutput::AudioOutput() : mixer_(std::make_unique<Mixer>()) {}

// The device holds a raw pointer to the mixer, so it must be closed before mixer_ is destroyed.
AudioOutput::~AudioOutput() { close(); }

void AudioOutput::callback(void* userdata, std::uint8_t* stream, int len) {
  auto* mixer = static_cast<Mixer*>(userdata);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(sizeof(float) * mixer->channels);
  // The scratch buffer holds two floats per frame. A request for more frames than it has room for
  // is rendered in several pieces, as it must not grow here.
  const int chunk = static_cast<int>(mixer->mix.size() / 2);
  while (frames > 0) {
    const int n = std::min(frames, chunk);
    mixer->render(out, n);
    out += static_cast<std::size_t>(n) * mixer->channels;
    frames -= n;
  }
}

bool AudioOutput::open() {
  if (device_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "audio: no sound driver (%s); the game plays on silently\n",
                 SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::callback;
  want.userdata = mixer_.get();
  SDL_AudioSpec have{};
  // Format and channel count are left to SDL to convert; the rate we resample ourselves.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0 || have.freq <= 0 || have.channels <= 0) {
    std::fprintf(stderr, "audio: no sound device (%s); the game plays on silently\n",
                 SDL_GetError());
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mixer_->rate = have.freq;
  mixer_->channels = have.channels;
  // At 44100 Hz a full swing from 0 to 1 takes about 220 frames, a step of roughly 0.0045; a
  // quieter voice fades out proportionally sooner.
  mixer_->rampStep = static_cast<float>(1.0 / (kRampSeconds * have.freq));
  mixer_->limiterRelease = static_cast<float>(1.0 / (kLimiterReleaseSeconds * have.freq));
  mixer_->limiter = 1.0f;
  // Starts at its target, so a pause or mute set before opening is silent from the first frame.
  mixer_->master = (mixer_->paused || mixer_->muted) ? 0.0f : 1.0f;
  mixer_->mix.assign(2 * std::max<int>(have.samples, 256), 0.0f);
  // SDL opens devices paused, so no callback has run yet and the fields above could be set without
  // the lock.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // joins the audio thread
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // No callback can run any more, so no lock is needed. The paused and muted flags are left alone
  // and apply to the next open().
  mixer_->playing.clear();
  mixer_->rate = 0;
  mixer_->channels = 0;
}

bool AudioOutput::isOpen() const { return device_ != 0; }

int AudioOutput::sampleRate() const { return mixer_->rate; }

int AudioOutput::channels() const { return mixer_->channels; }

// Builds a new table from the old one: matching entries move over with their position and gain,
// replaced or missing ones move over as fades, and the result is swapped in under one lock.
void AudioOutput::submit(const std::vector<Voice>& voices) {
  if (device_ == 0) return;
  using Playing = Mixer::Playing;
  std::vector<Playing> next;
  next.reserve(voices.size() * 2 + 8);
  // Sounds whose last owner may be here are released after the lock, off the audio thread.
  std::vector<std::shared_ptr<const PcmSound>> released;

  SDL_LockAudioDevice(device_);
  std::vector<Playing>& current = mixer_->playing;
  std::vector<bool> claimed(current.size(), false);
  for (const Voice& v : voices) {
    const PcmSound* s = v.sound.get();
    // At least one whole frame is required, because mixVoice() reads frame 0 and wraps by the
    // frame count. An entry already playing under a skipped id stays unclaimed and fades out
    // below.
    if (s == nullptr || s->sampleRate <= 0 || (s->channels != 1 && s->channels != 2) ||
        s->samples.size() < static_cast<std::size_t>(s->channels))
      continue;
    // A fading predecessor may share the id of its replacement, so leaving entries do not count as
    // duplicates.
    const bool duplicate = std::any_of(next.begin(), next.end(), [&](const Playing& p) {
      return p.id == v.id && !p.leaving;
    });
    if (duplicate) continue;
    const float volume = std::isfinite(v.volume) ? std::max(0.0f, v.volume) : 0.0f;
    const float pitch = std::isfinite(v.pitch) ? std::clamp(v.pitch, 0.25f, 4.0f) : 1.0f;

    std::size_t found = current.size();
    for (std::size_t i = 0; i < current.size(); ++i)
      if (!claimed[i] && !current[i].leaving && current[i].id == v.id) found = i;
    if (found < current.size()) {
      claimed[found] = true;
      Playing& old = current[found];
      // Position and gain are kept, so a new volume is ramped to and a finished one-shot stays
      // finished.
      if (old.sound == v.sound && old.startTime == v.startTime) {
        old.volume = volume;
        old.loop = v.loop;
        old.pitch = pitch;
        next.push_back(std::move(old));
        continue;
      }
      if (!old.done) {
        old.leaving = true;
        next.push_back(std::move(old));
      }
    }
    Playing fresh;
    fresh.id = v.id;
    fresh.sound = v.sound;
    fresh.startTime = v.startTime;
    fresh.volume = volume;
    fresh.gain = volume;  // attacks stay crisp; only stops and volume changes are ramped
    fresh.loop = v.loop;
    fresh.pitch = pitch;
    next.push_back(std::move(fresh));
  }
  // Carries over what no voice claimed: ids that have gone, and earlier fades that still have some
  // way to run.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (claimed[i]) continue;
    Playing& old = current[i];
    if (old.done) continue;
    old.leaving = true;
    next.push_back(std::move(old));
  }
  // Finished fades leave the table here rather than on the audio thread.
  for (auto it = next.begin(); it != next.end();) {
    if (it->leaving && it->done) {
      released.push_back(std::move(it->sound));
      it = next.erase(it);
    } else {
      ++it;
    }
  }
  // Entries that moved to the new table left a null sound behind; those still holding one were
  // dropped.
  for (Playing& p : current)
    if (p.sound) released.push_back(std::move(p.sound));
  current.swap(next);
  SDL_UnlockAudioDevice(device_);
}

void AudioOutput::setPaused(bool paused) {
  if (device_ == 0) {
    mixer_->paused = paused;
    return;
  }
  SDL_LockAudioDevice(device_);
  mixer_->paused = paused;
  SDL_UnlockAudioDevice(device_);
}

void AudioOutput::setMuted(bool muted) {
  if (device_ == 0) {
    mixer_->muted = muted;
    return;
  }
  SDL_LockAudioDevice(device_);
  mixer_->muted = muted;
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine
