/*
 * Converts between WAV bytes and interleaved float samples. Loading reads the whole file into
 * memory, walks its chunks to find the format and the sample data, checks the format once the walk
 * is over, and decodes into a local sound that replaces the caller's as the last step. Saving
 * checks the sound, builds the complete file image in a string and hands it to the writer in one
 * call. Multi-byte fields are assembled and split by shifts, so the host's byte order does not
 * matter.
 */
#include "engine/media/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/file_write.h"

namespace engine {

namespace {

// Far beyond any sound the game ships; stops a stray path from pulling a disc image into memory.
constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;
// Shared by loading and saving, so a saved rate is one the loader accepts. It also fits an int,
// which the loader's cast relies on.
constexpr std::uint32_t kMaxSampleRate = 768000;

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
// Not an encoding in itself: the loader swaps it for the sub-format's tag before checkFormat runs.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint16_t readU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a top byte of 0x80 or more, shifted by 24 as an int,
// would run into the sign bit.
std::uint32_t readU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU16(std::string& b, std::uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

void writeU32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool fail(std::string& error, const std::string& path, const std::string& why) {
  error = "wav: " + path + ": " + why;
  return false;
}

// Raw header fields, not to be relied on until checkFormat has passed them.
struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

// Checks the format chunk and says why it cannot be decoded, or returns an empty string.
std::string checkFormat(const Format& f) {
  if (f.tag != kFormatPcm && f.tag != kFormatFloat)
    return "unsupported sample format " + std::to_string(f.tag) + " (only PCM and float)";
  if (f.channels != 1 && f.channels != 2)
    return "unsupported channel count " + std::to_string(f.channels) + " (only mono and stereo)";
  if (f.sampleRate == 0 || f.sampleRate > kMaxSampleRate)
    return "implausible sample rate " + std::to_string(f.sampleRate);
  const bool pcmOk = f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16);
  const bool floatOk = f.tag == kFormatFloat && f.bits == 32;
  if (!pcmOk && !floatOk)
    return "unsupported " + std::to_string(f.bits) + "-bit " +
           (f.tag == kFormatPcm ? "PCM (only 8 and 16)" : "float (only 32)");
  // The decoder divides by blockAlign and steps by bits / 8, so the two must agree: 16-bit stereo
  // needs exactly 4. This also rules out a zero divisor.
  if (f.blockAlign != f.channels * (f.bits / 8))
    return "block size " + std::to_string(f.blockAlign) + " does not match " +
           std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
  return {};
}

float decodeSample(const unsigned char* p, const Format& f) {
  switch (f.bits) {
    case 8:
      // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      // The signed cast restores negative values: 0x8000 becomes -32768, hence -1.
      return static_cast<std::int16_t>(readU16(p)) / 32768.0f;
    default: {
      const std::uint32_t bits = readU32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return v;  // checked and clipped by the caller
    }
  }
}

}  // namespace

float PcmSound::lengthSeconds() const {
  if (sampleRate <= 0 || channels <= 0) return 0.0f;
  // Whole frames are counted first, then divided as double: 88200 stereo samples at 44100 Hz are
  // 44100 frames, or 1 second.
  return static_cast<float>(static_cast<double>(samples.size() / channels) / sampleRate);
}

bool loadWav(const std::string& path, PcmSound& out, std::string& error) {
  std::error_code ec;
  // A missing path passes this test and is reported by the open below.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    return fail(error, path, "not a regular file");
  // Opened at the end so that tellg gives the size; the read therefore has to seek back to 0
  // first.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(error, path, "cannot open file");
  const std::streamoff end = in.tellg();
  if (end < 0) return fail(error, path, "cannot read file size");
  const auto fileSize = static_cast<std::uint64_t>(end);
  if (fileSize > kMaxFileBytes) return fail(error, path, "file too large for a sound");
  // Covers the signature checks below, which read bytes 0 to 11, and keeps the first subtraction
  // in the chunk loop from wrapping.
  if (fileSize < 12) return fail(error, path, "too short for a RIFF/WAVE header");

  std::vector<unsigned char> bytes(static_cast<std::size_t>(fileSize));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return fail(error, path, "read error");
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail(error, path, "not a RIFF/WAVE file");

  // The RIFF size field is often wrong in the wild; the chunks are bounded by the real file.
  Format format;
  bool haveFormat = false;
  const unsigned char* data = nullptr;
  std::uint32_t dataSize = 0;
  std::size_t pos = 12;
  // pos never passes the end, because each size is checked against what remains. Fewer than 8
  // leftover bytes cannot hold a chunk header and are ignored.
  while (bytes.size() - pos >= 8) {
    const unsigned char* chunk = bytes.data() + pos;
    const std::string id(reinterpret_cast<const char*>(chunk), 4);
    const std::uint32_t size = readU32(chunk + 4);
    const std::size_t avail = bytes.size() - pos - 8;
    if (size > avail)
      return fail(error, path,
                  "truncated: chunk '" + id + "' declares " + std::to_string(size) +
                      " bytes but only " + std::to_string(avail) + " remain");
    const unsigned char* body = chunk + 8;
    // The first fmt and the first data chunk win, in either order, since samples are decoded only
    // after the walk.
    if (id == "fmt " && !haveFormat) {
      if (size < 16) return fail(error, path, "fmt chunk too short");
      format.tag = readU16(body);
      format.channels = readU16(body + 2);
      format.sampleRate = readU32(body + 4);
      format.blockAlign = readU16(body + 12);
      format.bits = readU16(body + 14);
      if (format.tag == kFormatExtensible) {
        if (size < 40) return fail(error, path, "extensible fmt chunk too short");
        format.tag = readU16(body + 24);  // The sub-format GUID starts with the plain tag.
      }
      haveFormat = true;
    } else if (id == "data" && data == nullptr) {
      // Points into bytes, which must not be resized until decoding is done.
      data = body;
      dataSize = size;
    }
    // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
    pos += 8 + static_cast<std::size_t>(size);
    // A 5-byte chunk at 36 ends at 49, so the next one starts at 50.
    if ((size & 1u) && pos < bytes.size()) ++pos;
  }

  if (!haveFormat) return fail(error, path, "no fmt chunk");
  if (data == nullptr) return fail(error, path, "no data chunk");
  if (const std::string why = checkFormat(format); !why.empty()) return fail(error, path, why);

  // Rounds down: 10 bytes in blocks of 4 make 2 frames. An empty data chunk loads as a sound
  // without samples.
  const std::size_t frames = dataSize / format.blockAlign;
  const std::size_t bytesPerSample = format.bits / 8;
  // Kept apart from out because a bad sample can still fail the load halfway through.
  PcmSound decoded;
  decoded.sampleRate = static_cast<int>(format.sampleRate);
  decoded.channels = format.channels;
  decoded.samples.resize(frames * format.channels);
  for (std::size_t i = 0; i < decoded.samples.size(); ++i) {
    const float v = decodeSample(data + i * bytesPerSample, format);
    // A float sample that is no number is a broken file, not silence.
    if (!std::isfinite(v)) return fail(error, path, "sample " + std::to_string(i) + " is not a finite number");
    decoded.samples[i] = std::clamp(v, -1.0f, 1.0f);
  }
  out = std::move(decoded);
  error.clear();
  return true;
}

bool saveWav(const std::string& path, const PcmSound& s, std::string& error) {
  if (s.sampleRate <= 0 || static_cast<std::uint32_t>(s.sampleRate) > kMaxSampleRate)
    return fail(error, path, "cannot save sample rate " + std::to_string(s.sampleRate));
  if (s.channels != 1 && s.channels != 2)
    return fail(error, path, "cannot save " + std::to_string(s.channels) + " channels");
  // The channel check above must come first, as it keeps this divisor from being zero.
  if (s.samples.size() % s.channels != 0)
    return fail(error, path, "sample count is not a whole number of frames");
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(s.samples.size()) * 2;
  // The RIFF size field counts all but the first 8 of the 44 header bytes, so 36 plus the data
  // must fit in 32 bits.
  if (dataBytes + 36 > std::numeric_limits<std::uint32_t>::max())
    return fail(error, path, "sound too long for a WAV file");

  const auto channels = static_cast<std::uint16_t>(s.channels);
  const auto rate = static_cast<std::uint32_t>(s.sampleRate);
  std::string b;
  b.reserve(static_cast<std::size_t>(44 + dataBytes));
  b += "RIFF";
  writeU32(b, static_cast<std::uint32_t>(36 + dataBytes));
  b += "WAVEfmt ";
  writeU32(b, 16);
  writeU16(b, kFormatPcm);
  writeU16(b, channels);
  writeU32(b, rate);
  // Bytes per second: 44100 Hz stereo gives 176400.
  writeU32(b, rate * channels * 2);
  writeU16(b, static_cast<std::uint16_t>(channels * 2));
  writeU16(b, 16);
  b += "data";
  // Two bytes per sample keep this even, so no pad byte follows the data.
  writeU32(b, static_cast<std::uint32_t>(dataBytes));
  for (float v : s.samples) {
    // Non-finite samples are written as silence, whereas loading rejects them.
    const float c = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps +1 within 16 bits; loading divides by 32768, so a saved 1.0 comes
    // back as about 0.99997.
    writeU16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }

  if (!writeFileAtomically(path, b, error)) {
    error = "wav: " + error;
    return false;
  }
  error.clear();
  return true;
}

}  // namespace engine
