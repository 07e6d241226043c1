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

stb_vorbis* openDecoder(const std::string& bytes, int& code, std::vector<char>& work) {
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

// The kept block, lent to one open decoder at a time; a second one open meanwhile (a sound
// decoded while music is loaded ahead) works in a block of its own.
thread_local std::vector<char> keptWork;
thread_local bool keptWorkLent = false;

}  // namespace

struct OggDecoder::State {
  std::string path;
  std::string bytes;  // the decoder reads from these
  std::vector<char> ownWork;
  bool lent = false;
  stb_vorbis* v = nullptr;
  int channels = 0;
  PcmSound decoded;
  ~State() {
    if (v) stb_vorbis_close(v);
    if (lent) keptWorkLent = false;
  }
};

OggDecoder::OggDecoder() = default;
OggDecoder::~OggDecoder() = default;

bool OggDecoder::open(const std::string& path, std::string& error) {
  auto s = std::make_unique<State>();
  s->path = path;
  std::string readError;
  if (!readFileCapped(path, kMaxFileBytes, s->bytes, readError)) return error = "ogg: " + readError, false;
  if (s->bytes.size() < 4 || s->bytes.compare(0, 4, "OggS") != 0) return fail(error, path, "not an Ogg file");

  int code = 0;
  s->lent = !keptWorkLent;
  if (s->lent) keptWorkLent = true;
  s->v = openDecoder(s->bytes, code, s->lent ? keptWork : s->ownWork);
  if (!s->v) return fail(error, path, "not a readable Vorbis stream (decoder error " + std::to_string(code) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(s->v);
  if (info.channels != 1 && info.channels != 2)
    return fail(error, path, "unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo)");
  if (info.sample_rate == 0 || info.sample_rate > 768000)
    return fail(error, path, "implausible sample rate " + std::to_string(info.sample_rate));

  s->channels = info.channels;
  s->decoded.sampleRate = static_cast<int>(info.sample_rate);
  s->decoded.channels = info.channels;
  // Sized once from the length the stream states (0 when unknown: it then grows as it decodes).
  // A stated length far beyond what the file's bytes can hold (Vorbis packs no more than a few
  // dozen samples in a byte) is not trusted with a large block up front.
  const std::size_t expected = std::size_t(stb_vorbis_stream_length_in_samples(s->v)) * std::size_t(info.channels);
  s->decoded.samples.reserve(std::min({expected, kMaxDecodedSamples, s->bytes.size() * 32}));
  state_ = std::move(s);
  error.clear();
  return true;
}

bool OggDecoder::decode(int frames) {
  if (!state_ || !state_->v) return false;
  State& s = *state_;
  float chunk[4096];
  const int framesPerChunk = static_cast<int>(std::size(chunk)) / s.channels;
  for (int done = 0; done < frames;) {
    if (s.decoded.samples.size() >= kMaxDecodedSamples) return false;
    const int got = stb_vorbis_get_samples_float_interleaved(s.v, s.channels, chunk, framesPerChunk * s.channels);
    if (got <= 0) return false;  // the end, or damage: what came before it stays
    for (int i = 0; i < got * s.channels; ++i)
      s.decoded.samples.push_back(std::isfinite(chunk[i]) ? std::clamp(chunk[i], -1.0f, 1.0f) : 0.0f);
    done += got;
  }
  return true;
}

bool OggDecoder::finish(PcmSound& out, std::string& error) {
  if (!state_) return fail(error, "", "not open");
  std::unique_ptr<State> s = std::move(state_);
  if (s->decoded.samples.empty()) return fail(error, s->path, "no sound decoded");
  out = std::move(s->decoded);
  error.clear();
  return true;
}

bool loadOgg(const std::string& path, PcmSound& out, std::string& error) {
  OggDecoder decoder;
  if (!decoder.open(path, error)) return false;
  while (decoder.decode(1 << 20)) {
  }
  return decoder.finish(out, error);
}

}  // namespace engine
