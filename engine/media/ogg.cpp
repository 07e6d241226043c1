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

// The decoder's working memory is one block kept between loads and grown when a stream needs
// more, so that a sound decoded in play (its first use) costs a few heap blocks, not hundreds.
// Past kMaxWorkBytes the decoder allocates on its own, as without the block.
constexpr std::size_t kFirstWorkBytes = 256u * 1024, kMaxWorkBytes = 16u * 1024 * 1024;

stb_vorbis* openDecoder(const std::string& bytes, int& code) {
  thread_local std::vector<char> work;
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

bool loadOgg(const std::string& path, PcmSound& out, std::string& error) {
  std::string bytes, readError;
  if (!readFileCapped(path, kMaxFileBytes, bytes, readError)) return error = "ogg: " + readError, false;
  if (bytes.size() < 4 || bytes.compare(0, 4, "OggS") != 0) return fail(error, path, "not an Ogg file");

  int code = 0;
  stb_vorbis* v = openDecoder(bytes, code);
  if (!v) return fail(error, path, "not a readable Vorbis stream (decoder error " + std::to_string(code) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels != 1 && info.channels != 2) {
    stb_vorbis_close(v);
    return fail(error, path, "unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo)");
  }
  if (info.sample_rate == 0 || info.sample_rate > 768000) {
    stb_vorbis_close(v);
    return fail(error, path, "implausible sample rate " + std::to_string(info.sample_rate));
  }

  PcmSound decoded;
  decoded.sampleRate = static_cast<int>(info.sample_rate);
  decoded.channels = info.channels;
  // Sized once from the length the stream states (0 when unknown: it then grows as it decodes).
  // A stated length far beyond what the file's bytes can hold (Vorbis packs no more than a few
  // dozen samples in a byte) is not trusted with a large block up front.
  const std::size_t expected = std::size_t(stb_vorbis_stream_length_in_samples(v)) * std::size_t(info.channels);
  decoded.samples.reserve(std::min({expected, kMaxDecodedSamples, bytes.size() * 32}));
  float chunk[4096];
  const int framesPerChunk = static_cast<int>(std::size(chunk)) / info.channels;
  while (decoded.samples.size() < kMaxDecodedSamples) {
    const int frames = stb_vorbis_get_samples_float_interleaved(v, info.channels, chunk, framesPerChunk * info.channels);
    if (frames <= 0) break;  // the end, or damage: what came before it stays
    for (int i = 0; i < frames * info.channels; ++i)
      decoded.samples.push_back(std::isfinite(chunk[i]) ? std::clamp(chunk[i], -1.0f, 1.0f) : 0.0f);
  }
  stb_vorbis_close(v);
  if (decoded.samples.empty()) return fail(error, path, "no sound decoded");
  out = std::move(decoded);
  error.clear();
  return true;
}

}  // namespace engine
