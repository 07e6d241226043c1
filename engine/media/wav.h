#pragma once

#include <string>
#include <vector>

namespace engine {

// Decoded audio: interleaved float samples in -1..1, one frame holds one sample per channel.
struct PcmSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;

  // Duration in seconds; 0 when the rate or channel count is not set.
  float lengthSeconds() const;
};

// Reads a RIFF/WAVE file: integer PCM of 8 or 16 bits or 32-bit float, mono or stereo
// (plain or extensible format chunk). Unknown chunks are skipped and a trailing partial frame
// is dropped. On any fault (missing, malformed, truncated or unsupported file) returns false,
// leaves `out` untouched and puts a one-line reason, naming the file, in `error`.
bool loadWav(const std::string& path, PcmSound& out, std::string& error);

// Writes `s` as a 16-bit PCM WAV file, clamping samples to -1..1. Needs a positive rate,
// 1 or 2 channels and a whole number of frames; otherwise, or when the file cannot be
// written, returns false with the reason in `error`.
bool saveWav(const std::string& path, const PcmSound& s, std::string& error);

}  // namespace engine
