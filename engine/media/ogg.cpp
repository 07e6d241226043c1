#include "engine/media/ogg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/untrusted.h"

// The decoder is one C file from libstb-dev; compiled here once, with its own warnings silenced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Far beyond any sound the game ships (its music is a few hundred kilobytes).
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
// Ten minutes of stereo at 48 kHz: the decoded size of a hostile file stays bounded too.
constexpr std::size_t kMaxDecodedSamples = 10u * 60 * 48000 * 2;

// The decoder's working memory is one block per decoder, kept between streams and grown when one
// needs more, so that a sound decoded in play (its first use) costs a few heap blocks, not hundreds.
// Past kMaxWorkBytes the decoder allocates on its own, as without the block.
constexpr std::size_t kFirstWorkBytes = 256u * 1024, kMaxWorkBytes = 16u * 1024 * 1024;

stb_vorbis* openDecoder(const std::string& bytes, std::vector<char>& work, int& code) {
  if (work.empty()) work.resize(kFirstWorkBytes);
  while (true) {
    stb_vorbis_alloc block{work.data(), static_cast<int>(work.size())};
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &code, &block);
    if (v || code != VORBIS_outofmem) return v;
    if (work.size() >= kMaxWorkBytes) break;
    work.resize(work.size() * 2);
  }
  return stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                &code, nullptr);
}

bool fail(std::string& error, const std::string& path, const std::string& why) {
  error = "ogg: " + path + ": " + why;
  return false;
}

}  // namespace

OggDecoder::~OggDecoder() { close(); }

void OggDecoder::close() {
  if (stream_) stb_vorbis_close(stream_);
  stream_ = nullptr;
}

bool OggDecoder::open(const std::string& path, std::string& error) {
  close();
  path_ = path;
  decoded_ = PcmSound();
  std::string readError;
  if (!readFileCapped(path, kMaxFileBytes, bytes_, readError)) return error = "ogg: " + readError, false;
  if (bytes_.size() < 4 || bytes_.compare(0, 4, "OggS") != 0) return fail(error, path, "not an Ogg file");

  int code = 0;
  stream_ = openDecoder(bytes_, work_, code);
  if (!stream_) return fail(error, path, "not a readable Vorbis stream (decoder error " + std::to_string(code) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(stream_);
  if (info.channels != 1 && info.channels != 2) {
    close();
    return fail(error, path, "unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo)");
  }
  if (info.sample_rate == 0 || info.sample_rate > 768000) {
    close();
    return fail(error, path, "implausible sample rate " + std::to_string(info.sample_rate));
  }
  decoded_.sampleRate = static_cast<int>(info.sample_rate);
  decoded_.channels = info.channels;
  // Sized once from the length the stream states (0 when unknown: it then grows as it decodes).
  // A stated length far beyond what the file's bytes can hold (Vorbis packs no more than a few
  // dozen samples in a byte) is not trusted with a large block up front.
  const std::size_t expected = std::size_t(stb_vorbis_stream_length_in_samples(stream_)) * std::size_t(info.channels);
  decoded_.samples.reserve(std::min({expected, kMaxDecodedSamples, bytes_.size() * 32}));
  return true;
}

bool OggDecoder::decode(std::size_t samples) {
  if (!stream_) return false;
  const int channels = decoded_.channels;
  float chunk[4096];
  const int framesPerChunk = static_cast<int>(std::size(chunk)) / channels;
  for (std::size_t done = 0; done < samples;) {
    if (decoded_.samples.size() >= kMaxDecodedSamples) return false;
    const int frames = stb_vorbis_get_samples_float_interleaved(stream_, channels, chunk, framesPerChunk * channels);
    if (frames <= 0) return false;  // the end, or damage: what came before it stays
    for (int i = 0; i < frames * channels; ++i)
      decoded_.samples.push_back(std::isfinite(chunk[i]) ? std::clamp(chunk[i], -1.0f, 1.0f) : 0.0f);
    done += std::size_t(frames * channels);
  }
  return true;
}

bool OggDecoder::finish(PcmSound& out, std::string& error) {
  close();
  if (decoded_.samples.empty()) return fail(error, path_, "no sound decoded");
  out = std::move(decoded_);
  decoded_ = PcmSound();
  error.clear();
  return true;
}

bool loadOgg(const std::string& path, PcmSound& out, std::string& error) {
  // One decoder for every whole load, so that its working memory is kept between them.
  thread_local OggDecoder decoder;
  if (!decoder.open(path, error)) return false;
  while (decoder.decode(kMaxDecodedSamples)) {
  }
  return decoder.finish(out, error);
}

}  // namespace engine
