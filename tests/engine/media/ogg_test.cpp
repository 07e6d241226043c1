/*
 * Checks the Ogg loader against the shipped music track and against streams cut or corrupted from
 * it. The fixture reads the track into memory, and tests write altered copies into a scratch
 * directory for the loader to open by path. A decode that yields sound must fill the output, while
 * one that yields none must return false and leave the caller's sound as it was.
 */
#include "engine/media/ogg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/host/resources.h"

namespace fs = std::filesystem;

namespace {

// The shipped music, written by make_sounds: a real encoder's output, not a hand-made stream.
const fs::path kMusic = fs::path(engine::defaultContentDir()) / "Sounds" / "Music1.ogg";

// Owns a scratch directory and the raw bytes of the music file, from which the tests cut their
// broken variants.
class OggTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the directories of tests running in parallel apart, so one
    // teardown can't delete another's file.
    dir_ = fs::temp_directory_path() /
           ("ogg_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ifstream in(kMusic, std::ios::binary);
    music_.assign(std::istreambuf_iterator<char>(in), {});
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& bytes) {
    const std::string path = (dir_ / "t.ogg").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the path.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
  std::string music_;
};

TEST_F(OggTest, TheShippedMusicDecodesWholeAtItsRateAndLevel) {
  // Stops early if the track couldn't be read, since the fixture itself reports nothing and would
  // just hold an empty string.
  ASSERT_GT(music_.size(), 10000u) << kMusic;
  engine::PcmSound s;
  std::string error;
  ASSERT_TRUE(engine::loadOgg(kMusic.string(), s, error)) << error;
  EXPECT_EQ(s.sampleRate, 22050);
  EXPECT_EQ(s.channels, 1);
  EXPECT_NEAR(s.lengthSeconds(), 25.8f, 0.05f);
  float peak = 0.f;
  for (float v : s.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.5f);
  EXPECT_LE(peak, 1.0f);
  EXPECT_TRUE(error.empty());
}

TEST_F(OggTest, ADamagedStreamKeepsWhatDecodedBeforeTheDamage) {
  ASSERT_GT(music_.size(), 10000u);
  engine::PcmSound s;
  std::string error;
  // Half the bytes need not hold exactly half the playing time, so the bounds below are wide
  // around 12.9 seconds.
  ASSERT_TRUE(engine::loadOgg(write(music_.substr(0, music_.size() / 2)), s, error)) << error;
  EXPECT_GT(s.lengthSeconds(), 5.f);
  EXPECT_LT(s.lengthSeconds(), 20.f);
}

TEST_F(OggTest, FilesWithoutSoundAreRefusedAndLeaveTheOutputAlone) {
  // The "headers but no audio" bytes end just before the third "OggS" page marker: the inner
  // search starts past the first marker, the outer one past the second.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not Ogg", "RIFF....WAVEfmt "},
      {"only the first page", music_.substr(0, 60)},
      {"headers but no audio", music_.substr(0, music_.find("OggS", music_.find("OggS", 4) + 4))},
      {"garbage after the capture pattern", "OggS" + std::string(5000, '\x5a')},
  };
  for (const auto& c : cases) {
    // Starts from recognisable contents, two samples at 8000 Hz, so that a loader clearing or
    // partly filling the output before failing would show up in the size check.
    engine::PcmSound s{8000, 2, {0.5f, 0.5f}};
    std::string error;
    EXPECT_FALSE(engine::loadOgg(write(c.bytes), s, error)) << c.what;
    EXPECT_NE(error.find("t.ogg"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(s.samples.size(), 2u) << c.what;
  }
  engine::PcmSound s;
  std::string error;
  EXPECT_FALSE(engine::loadOgg((dir_ / "absent.ogg").string(), s, error));
}

}  // namespace
