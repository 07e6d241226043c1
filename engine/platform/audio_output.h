#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/wav.h"

namespace engine {

// One sound that should be heard right now, as the main thread sees it this frame.
struct Voice {
  std::uint64_t id = 0;                      // stable for as long as its source plays
  std::shared_ptr<const PcmSound> sound;     // mono or stereo, any rate
  double startTime = 0.0;                    // a new value restarts the sound from its beginning
  float volume = 1.0f;                       // linear gain, negative counts as 0
  bool loop = false;
  float pitch = 1.0f;                        // playback speed; changes apply without a restart
};

// The sound card: mixes the submitted voices on SDL's audio thread. The mix goes through a
// peak limiter, so that however many voices sound at once no sample reaches full scale
// (the output stays within kCeiling) and nothing clips.
class AudioOutput {
 public:
  // The highest magnitude a sample leaves the mixer with (about -1 dB of full scale).
  static constexpr float kCeiling = 0.89f;

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device (float stereo 44100 Hz asked, SDL may grant another rate).
  // Returns false and logs one line to stderr when no device opens; every other call then
  // does nothing, so the game runs on silently. Calling it while open returns true.
  bool open();

  // Stops the device and forgets all voices; harmless when not open.
  void close();

  // True between a successful open() and close().
  bool isOpen() const;

  // Frames per second and channels the device was granted; 0 while not open.
  int sampleRate() const;
  int channels() const;

  // Replaces the set of playing voices; call once per frame with every source that sounds.
  // A known id with the same sound and startTime carries on where it is; a new id, a new
  // startTime or a new sound starts from the beginning; an id missing from the list fades out
  // within a few milliseconds. A non-looping voice plays once and then stays silent.
  // Ids must be unique within one call (later duplicates are ignored); voices without
  // samples are ignored.
  void submit(const std::vector<Voice>& voices);

  // Paused: silence and every voice holds its place. Muted: silence while voices go on.
  // Both may be set before open() and last across close().
  void setPaused(bool paused);
  void setMuted(bool muted);

 private:
  struct Mixer;
  static void callback(void* userdata, std::uint8_t* stream, int len);

  std::uint32_t device_ = 0;
  std::unique_ptr<Mixer> mixer_;
};

}  // namespace engine
