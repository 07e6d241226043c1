/*
 * Checks the WAV loader and saver against files written to a scratch directory. The loader's
 * inputs are mostly built in memory by chained calls that append a header, then chunks, then patch
 * the total size; the fixture writes those bytes out and hands back the path to load. Saver tests
 * instead write with the engine and read the result back. Most tests collect named cases in a
 * table and run one checking loop over it, so a new format or defect usually needs only a new
 * entry.
 */
#include "engine/media/wav.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Assembles WAV files byte by byte, so each test can bend exactly one field.
struct WavBytes {
  std::string bytes;

  // Writes the low byte first, as WAV requires, whatever the byte order of the host: 0xFFFE goes
  // out as FE FF.
  void u16(std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void raw(const std::string& s) { bytes += s; }
  // Copies the bit pattern into an integer so that u32() can fix the byte order; a cast would
  // convert the value instead.
  void f32(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    u32(b);
  }

  WavBytes& header() {
    raw("RIFF");
    u32(0);  // Patched by finish(); some tests leave it wrong on purpose.
    raw("WAVE");
    return *this;
  }
  // A negative blockAlign means "derive it": 2 channels of 16 bits give 4. Zero is a real
  // override, which the zero block size case depends on, and 4-bit samples need one too because
  // bits / 8 is 0 there.
  WavBytes& fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                int blockAlign = -1) {
    const auto align =
        static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign : channels * (bits / 8));
    raw("fmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    return *this;
  }
  // The declared 40 bytes are the 16 that fmt() also writes plus 24 more: extension size 2, valid
  // bits 2, mask 4, subTag 2 and a 14-byte tail. Changing any field means keeping that sum, or the
  // next chunk starts at the wrong place.
  WavBytes& extensibleFmt(std::uint16_t subTag, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t bits) {
    const auto align = static_cast<std::uint16_t>(channels * (bits / 8));
    raw("fmt ");
    u32(40);
    u16(0xFFFE);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    u16(22);    // extension size
    u16(bits);  // valid bits
    u32(channels == 2 ? 3 : 4);
    u16(subTag);
    // The explicit length keeps the embedded zero bytes; built from the bare literal, the string
    // would end at the first one.
    raw(std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
    return *this;
  }
  // The size field counts the body without its pad byte, so "abc" declares 3 but takes up 4.
  // Passing pad = false leaves an odd body unpadded.
  WavBytes& chunk(const std::string& id, const std::string& body, bool pad = true) {
    raw(id);
    u32(static_cast<std::uint32_t>(body.size()));
    raw(body);
    if (pad && (body.size() & 1)) bytes.push_back('\0');
    return *this;
  }
  // Writes only the chunk's header, so the declared size can disagree with the bytes a test
  // appends afterwards.
  WavBytes& dataHeader(std::uint32_t declaredSize) {
    raw("data");
    u32(declaredSize);
    return *this;
  }
  // Overwrites bytes 4 to 7, so header() must have run first and every chunk must already be in
  // place. The size leaves out the 8 bytes of the id and the size field itself.
  WavBytes& finish() {
    const auto size = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return *this;
  }
};

// The cast to unsigned keeps the two's complement bits: -32768 becomes 0x8000 and is stored as 00
// 80.
std::string pcm16(std::initializer_list<std::int16_t> values) {
  WavBytes w;
  for (auto v : values) w.u16(static_cast<std::uint16_t>(v));
  return w.bytes;
}

class WavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests that run in parallel out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("wav_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& bytes, const std::string& name = "t.wav") {
    const std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller opens it. Opening also truncates, so cases in a loop can reuse the
    // default name.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

TEST_F(WavTest, SaveThenLoadKeepsRateChannelsAndSamples) {
  for (int channels : {1, 2}) {
    engine::PcmSound s;
    s.sampleRate = 22050;
    s.channels = channels;
    // 2205 frames at 22050 Hz last 0.1 s for either channel count, which the length check below
    // relies on.
    for (int i = 0; i < 2205 * channels; ++i) s.samples.push_back(std::sin(i * 0.37f) * 0.9f);
    s.samples[0] = 1.0f;
    s.samples[1] = -1.0f;
    std::string error;
    const std::string path = (dir_ / "round.wav").string();
    ASSERT_TRUE(engine::saveWav(path, s, error)) << error;

    engine::PcmSound back;
    ASSERT_TRUE(engine::loadWav(path, back, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(back.sampleRate, 22050);
    EXPECT_EQ(back.channels, channels);
    ASSERT_EQ(back.samples.size(), s.samples.size());
    // The tolerance is one and a half 16-bit steps. Exact equality is impossible, since 1.0 has no
    // 16-bit value: the largest is 32767 / 32768.
    for (std::size_t i = 0; i < s.samples.size(); ++i)
      ASSERT_NEAR(back.samples[i], s.samples[i], 1.5 / 32768) << "sample " << i;
    EXPECT_NEAR(back.lengthSeconds(), 0.1f, 1e-6f);
    // 44 is the RIFF header (12), the fmt chunk (8 + 16) and the data header (8); each sample adds
    // 2 bytes, so the mono file has 4454.
    EXPECT_EQ(fs::file_size(path), 44u + s.samples.size() * 2);
  }
}

TEST_F(WavTest, SaveClampsOutOfRangeAndNonFiniteSamples) {
  // Finite values beyond the range go to the nearest limit, but NaN and infinity become silence:
  // INFINITY is expected as 0, not 1.
  engine::PcmSound s{8000, 1, {1.5f, -2.0f, NAN, INFINITY, 0.5f}};
  std::string error;
  const std::string path = (dir_ / "clamp.wav").string();
  ASSERT_TRUE(engine::saveWav(path, s, error)) << error;
  engine::PcmSound back;
  ASSERT_TRUE(engine::loadWav(path, back, error)) << error;
  ASSERT_EQ(back.samples.size(), 5u);
  EXPECT_NEAR(back.samples[0], 1.0f, 1e-4f);
  EXPECT_NEAR(back.samples[1], -1.0f, 1e-4f);
  EXPECT_EQ(back.samples[2], 0.0f);
  EXPECT_EQ(back.samples[3], 0.0f);
  EXPECT_NEAR(back.samples[4], 0.5f, 1e-4f);
}

TEST_F(WavTest, SaveRejectsSoundsItCannotDescribe) {
  struct Case {
    const char* what;
    engine::PcmSound sound;
  };
  // The first field is both the failure label and the text the error must contain. In the last
  // case 3 samples over 2 channels would be one and a half frames.
  const Case cases[] = {
      {"rate", {0, 1, {0.0f}}},
      {"channels", {22050, 0, {0.0f}}},
      {"channels", {22050, 3, {0.0f, 0.0f, 0.0f}}},
      {"whole number of frames", {22050, 2, {0.0f, 0.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::saveWav((dir_ / "bad.wav").string(), c.sound, error)) << c.what;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(engine::saveWav((dir_ / "missing_dir" / "x.wav").string(),
                               engine::PcmSound{22050, 1, {0.0f}}, error));
  EXPECT_NE(error.find("x.wav: could not be written (No such file or directory)"), std::string::npos) << error;
}

TEST_F(WavTest, DecodesEachSampleFormat) {
  struct Case {
    const char* name;
    std::string file;
    int rate;
    int channels;
    std::vector<float> expected;
  };
  std::vector<Case> cases;
  {
    WavBytes w;
    // 8-bit samples are unsigned around 128: 0x00 gives (0 - 128) / 128 = -1, and 0x40 gives (64 -
    // 128) / 128 = -0.5.
    w.header().fmt(1, 1, 11025, 8).chunk("data", std::string("\x00\x80\xFF\x40", 4)).finish();
    cases.push_back({"8-bit unsigned mono", w.bytes, 11025, 1, {-1.0f, 0.0f, 127 / 128.0f, -0.5f}});
  }
  {
    WavBytes w;
    // Dividing by 32768 maps the lowest value to exactly -1, while the highest stops just short of
    // 1.
    w.header().fmt(1, 2, 44100, 16).chunk("data", pcm16({-32768, 32767, 16384, -16384})).finish();
    cases.push_back(
        {"16-bit stereo", w.bytes, 44100, 2, {-1.0f, 32767 / 32768.0f, 0.5f, -0.5f}});
  }
  {
    WavBytes body;
    // The last two values lie outside the range to show that loading clamps finite floats instead
    // of rejecting them.
    for (float v : {0.25f, -0.75f, 1.5f, -3.0f}) body.f32(v);
    WavBytes w;
    w.header().fmt(3, 1, 48000, 32).chunk("data", body.bytes).finish();
    cases.push_back({"32-bit float, clamped", w.bytes, 48000, 1, {0.25f, -0.75f, 1.0f, -1.0f}});
  }
  {
    WavBytes w;
    w.header().extensibleFmt(1, 2, 22050, 16).chunk("data", pcm16({8192, -8192})).finish();
    cases.push_back({"extensible 16-bit PCM", w.bytes, 22050, 2, {0.25f, -0.25f}});
  }
  {
    WavBytes body;
    body.f32(0.125f);
    WavBytes w;
    w.header().extensibleFmt(3, 1, 22050, 32).chunk("data", body.bytes).finish();
    cases.push_back({"extensible float", w.bytes, 22050, 1, {0.125f}});
  }
  for (const Case& c : cases) {
    engine::PcmSound s;
    std::string error;
    ASSERT_TRUE(engine::loadWav(write(c.file), s, error)) << c.name << ": " << error;
    EXPECT_EQ(s.sampleRate, c.rate) << c.name;
    EXPECT_EQ(s.channels, c.channels) << c.name;
    ASSERT_EQ(s.samples.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_FLOAT_EQ(s.samples[i], c.expected[i]) << c.name << " sample " << i;
  }
}

TEST_F(WavTest, SkipsUnknownChunksWhereverTheyAre) {
  struct Case {
    const char* name;
    std::string file;
  };
  std::vector<Case> cases;
  {
    WavBytes w;
    // The LIST body has 17 bytes, so this case also needs its pad byte skipped before fmt is
    // found.
    w.header().chunk("LIST", std::string("INFOISFT\x05\0\0\0Tool\0", 17)).fmt(1, 1, 22050, 16);
    w.chunk("fact", std::string(4, '\0')).chunk("data", pcm16({100, -200, 300})).finish();
    cases.push_back({"LIST and fact chunks between", w.bytes});
  }
  {
    WavBytes w;
    // A reader that ignored the pad byte after "abc" would look for the next chunk id one byte too
    // early.
    w.header().chunk("odd!", "abc").fmt(1, 1, 22050, 16).chunk("data", pcm16({100, -200, 300}));
    w.chunk("cue ", std::string(12, 'x')).finish();
    cases.push_back({"odd-sized chunk with pad byte, trailing chunk", w.bytes});
  }
  {
    WavBytes w;
    // The samples come before the format that explains them, so the loader has to find both chunks
    // before it decodes.
    w.header().chunk("data", pcm16({100, -200, 300})).fmt(1, 1, 22050, 16).finish();
    cases.push_back({"data before fmt", w.bytes});
  }
  {
    WavBytes w;
    w.header().fmt(1, 1, 22050, 16).chunk("data", pcm16({100, -200, 300})).chunk("junk", "z", false);
    w.finish();
    cases.push_back({"odd chunk at the end without its pad byte", w.bytes});
  }
  {
    WavBytes w;
    // 7 bytes at 2 bytes a frame make 3 frames with one byte left over, which is dropped without
    // an error.
    w.header().fmt(1, 1, 22050, 16).chunk("data", pcm16({100, -200, 300}) + "\x7F").finish();
    cases.push_back({"trailing partial frame", w.bytes});
  }
  for (const Case& c : cases) {
    engine::PcmSound s;
    std::string error;
    ASSERT_TRUE(engine::loadWav(write(c.file), s, error)) << c.name << ": " << error;
    ASSERT_EQ(s.samples.size(), 3u) << c.name;
    EXPECT_FLOAT_EQ(s.samples[1], -200 / 32768.0f) << c.name;
  }
}

TEST_F(WavTest, RejectsMalformedFilesWithAReasonAndLeavesOutputAlone) {
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", "", "too short"});
  cases.push_back({"not RIFF", std::string("RIFX\x10\0\0\0WAVEfmt \x10\0\0\0", 20), "not a RIFF/WAVE"});
  cases.push_back({"AVI", std::string("RIFF\x04\0\0\0AVI ", 12), "not a RIFF/WAVE"});
  {
    WavBytes w;
    w.header().chunk("data", pcm16({1, 2})).finish();
    cases.push_back({"no fmt", w.bytes, "no fmt"});
  }
  {
    WavBytes w;
    w.header().fmt(1, 1, 22050, 16).finish();
    cases.push_back({"no data", w.bytes, "no data"});
  }
  {
    // A lying data size must be caught before anything is allocated for it.
    WavBytes w;
    // The samples start at offset 44, so adding this size in 32 bits would wrap round to 28,
    // inside the 52-byte file. A bounds check has to avoid that sum.
    w.header().fmt(1, 2, 44100, 16).dataHeader(0xFFFFFFF0u);
    w.raw(pcm16({1, 2, 3, 4}));
    w.finish();
    cases.push_back({"data size beyond the file", w.bytes, "truncated"});
  }
  {
    WavBytes w;
    // finish() is left out, so the RIFF size stays 0; the expected reason is still the short data
    // chunk.
    w.header().fmt(1, 1, 22050, 16).dataHeader(2000);
    w.raw(pcm16({1, 2, 3}));
    cases.push_back({"file cut short in data", w.bytes, "truncated"});
  }
  {
    WavBytes w;
    w.header().fmt(1, 1, 22050, 16);
    w.raw("LIST");
    w.u32(0x7FFFFFFF);
    w.raw("abcd");
    w.finish();
    cases.push_back({"unknown chunk size beyond the file", w.bytes, "truncated"});
  }
  {
    WavBytes w;
    w.header().chunk("fmt ", std::string(10, '\x01')).chunk("data", pcm16({1})).finish();
    cases.push_back({"fmt too short", w.bytes, "fmt chunk too short"});
  }
  {
    WavBytes w;
    w.header().fmt(2, 1, 22050, 4, 256).chunk("data", std::string(256, '\0')).finish();
    cases.push_back({"ADPCM", w.bytes, "unsupported sample format 2"});
  }
  {
    WavBytes w;
    // 12 bytes are exactly one frame of six 16-bit channels, which leaves the channel count as the
    // only thing to object to.
    w.header().fmt(1, 6, 22050, 16).chunk("data", std::string(12, '\0')).finish();
    cases.push_back({"six channels", w.bytes, "channel count 6"});
  }
  {
    WavBytes w;
    w.header().fmt(1, 1, 22050, 24).chunk("data", std::string(6, '\0')).finish();
    cases.push_back({"24-bit PCM", w.bytes, "24-bit PCM"});
  }
  {
    WavBytes w;
    w.header().fmt(3, 1, 22050, 64).chunk("data", std::string(16, '\0')).finish();
    cases.push_back({"64-bit float", w.bytes, "64-bit float"});
  }
  {
    WavBytes w;
    w.header().fmt(1, 1, 0, 16).chunk("data", pcm16({1})).finish();
    cases.push_back({"zero rate", w.bytes, "sample rate 0"});
  }
  {
    WavBytes w;
    w.header().fmt(1, 2, 22050, 16, 0).chunk("data", pcm16({1, 2})).finish();
    cases.push_back({"zero block size", w.bytes, "block size 0"});
  }
  {
    WavBytes w;
    w.header().extensibleFmt(1, 1, 22050, 16);
    // 36 bytes remain, so the 16 common format bytes are still complete and only the extension is
    // gone.
    w.bytes.resize(w.bytes.size() - 24);  // keep the declared size of 40, cut the body
    cases.push_back({"extensible fmt cut short", w.bytes, "truncated"});
  }
  // Unlike large finite floats, these are refused when loading. The bad value sits in the middle,
  // and the message counts samples from 0.
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    WavBytes body;
    for (float v : {0.25f, bad, 0.5f}) body.f32(v);
    WavBytes w;
    w.header().fmt(3, 1, 48000, 32).chunk("data", body.bytes).finish();
    cases.push_back({"a float sample that is no number", w.bytes, "sample 1 is not a finite number"});
  }

  for (const Case& c : cases) {
    // Recognisable starting values show that a failed load leaves the caller's sound as it was.
    engine::PcmSound s{1234, 2, {0.5f}};
    std::string error;
    const std::string path = write(c.file);
    EXPECT_FALSE(engine::loadWav(path, s, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(s.sampleRate, 1234) << c.name;
    EXPECT_EQ(s.samples.size(), 1u) << c.name;
  }
}

TEST_F(WavTest, RejectsPathsThatAreNotReadableFiles) {
  engine::PcmSound s;
  std::string error;
  EXPECT_FALSE(engine::loadWav((dir_ / "absent.wav").string(), s, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  // On POSIX systems a directory can be opened for reading, so a successful open alone doesn't
  // prove there is a file to read.
  EXPECT_FALSE(engine::loadWav(dir_.string(), s, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(PcmSoundTest, LengthCountsFramesNotSamples) {
  // 44100 samples over 2 channels are 22050 frames, hence one second. The extra parentheses keep
  // the commas inside the braces from splitting the macro's arguments.
  EXPECT_FLOAT_EQ((engine::PcmSound{22050, 2, std::vector<float>(44100)}).lengthSeconds(), 1.0f);
  // A zero rate has to give length 0 rather than the infinity that a float division would produce.
  EXPECT_FLOAT_EQ((engine::PcmSound{0, 1, std::vector<float>(10)}).lengthSeconds(), 0.0f);
  EXPECT_FLOAT_EQ((engine::PcmSound{}).lengthSeconds(), 0.0f);
}

}  // namespace
