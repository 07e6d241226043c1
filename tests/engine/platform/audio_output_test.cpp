/*
 * Plays sounds through the real audio output and judges the samples that come out. The fixture
 * points SDL at its disk driver through environment variables; run() opens the output, lets a
 * script submit voices and wait in real time, closes it and reads the file back as a Capture. The
 * tests then measure loudness, pitch, length and silence on those frames. One test needs no
 * fixture, because it names a driver that does not exist and checks that calls without a device do
 * no harm.
 */
#include "engine/platform/audio_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Samples are interleaved by frame, and a stereo tone sounds only on the left, so leakage between
// channels would show. A length of 0.1 s gives 0.1 * 22050 = 2205 frames.
std::shared_ptr<const engine::PcmSound> sine(double hz, double seconds, float amplitude,
                                             int channels = 1) {
  auto s = std::make_shared<engine::PcmSound>();
  s->sampleRate = 22050;
  s->channels = channels;
  const int frames = static_cast<int>(seconds * s->sampleRate);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / s->sampleRate));
    s->samples.push_back(v);
    if (channels == 2) s->samples.push_back(0.0f);  // right stays silent
  }
  return s;
}

// The device takes sound as time passes, so a script has to wait after a call for its effect to
// reach the file.
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What the disk driver wrote, split into channels.
struct Capture {
  // The device's rate, not the sound's. Tests use it to turn frame counts into time, and it stays
  // 0 when the device did not open.
  int rate = 0;
  std::vector<float> left;
  // Holds a copy of the left channel when the device has only one.
  std::vector<float> right;

  // Frames whose left channel is clearly not silent.
  std::vector<std::size_t> loudFrames(float threshold = 0.01f) const {
    // A sine dips below the threshold around each zero crossing, so the result has small holes
    // even in steady sound. bursts() bridges them.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > threshold) out.push_back(i);
    return out;
  }
  // Separate stretches of sound, as [first, last] frames, split by gaps of 20 ms or more.
  std::vector<std::pair<std::size_t, std::size_t>> bursts() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // 20 ms is a fiftieth of a second, for example 882 frames at a rate of 44100. The holes in a
    // 441 Hz tone last well under a millisecond and never split a burst.
    const auto gap = static_cast<std::size_t>(rate / 50);
    for (std::size_t i : loudFrames()) {
      // A loud frame further than the gap from the last one starts a new burst, otherwise it
      // extends the current burst.
      if (out.empty() || i - out.back().second > gap)
        out.push_back({i, i});
      else
        out.back().second = i;
    }
    return out;
  }
};

// Runs the output on SDL's disk driver, which writes the device's float frames to a file.
class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from writing to the same file.
    path_ = fs::temp_directory_path() /
            ("audio_output_test_" + std::to_string(::getpid()) + ".raw");
    // SDL looks at these variables when audio is opened, so they are set before run() calls
    // open().
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override {
    fs::remove(path_);
    // The environment belongs to the whole process, so the variables must not stay set for later
    // tests.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // `beforeOpen` may set the output up while it has no device yet.
  Capture run(const std::function<void(engine::AudioOutput&)>& script,
              const std::function<void(engine::AudioOutput&)>& beforeOpen = {}) {
    Capture c;
    engine::AudioOutput out;
    if (beforeOpen) beforeOpen(out);
    // A failed open records a test failure and returns an empty capture with rate 0, without
    // running the script.
    if (!out.open()) {
      ADD_FAILURE() << "the disk driver did not open";
      return c;
    }
    // Read while the device is open, since an output without a device reports a rate of 0.
    c.rate = out.sampleRate();
    const int channels = out.channels();
    EXPECT_GE(channels, 1);
    script(out);
    // Closing comes before reading, so the driver has finished with the file and no late frames
    // are missed.
    out.close();

    std::ifstream in(path_, std::ios::binary);
    std::vector<float> raw;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) raw.push_back(v);
    // Steps one whole frame at a time and drops an incomplete one at the end. With two channels
    // and five floats, frames start at 0 and 2 and the fifth float is left out.
    for (std::size_t i = 0; i + channels <= raw.size(); i += channels) {
      c.left.push_back(raw[i]);
      c.right.push_back(channels > 1 ? raw[i + 1] : raw[i]);
    }
    return c;
  }

  fs::path path_;
};

TEST_F(AudioOutputTest, MixesASineAtItsVolumeAndPitchThenFallsSilentWhenDropped) {
  const auto tone = sine(441.0, 1.0, 1.0f);
  const Capture c = run([&](engine::AudioOutput& out) {
    // The fields in use are the voice's id, its sound, its start time, its volume and whether it
    // loops.
    out.submit({{7, tone, 0.0, 0.5f, true}});
    sleepMs(400);
    // Each submit gives the full set of voices, so an empty list drops the one that was playing.
    out.submit({});
    sleepMs(250);
  });
  ASSERT_GT(c.rate, 0);
  const auto bursts = c.bursts();
  ASSERT_EQ(bursts.size(), 1u);
  const auto [first, last] = bursts[0];
  const std::size_t margin = c.rate / 100;  // skip the fade at each end
  // The tone was held for 400 ms, and asking for 250 leaves room for timing jitter. It also keeps
  // the window below longer than its two margins of 10 ms.
  ASSERT_GT(last - first, static_cast<std::size_t>(c.rate / 4));

  float peak = 0.0f;
  int crossings = 0;
  for (std::size_t i = first + margin; i < last - margin; ++i) {
    peak = std::max(peak, std::fabs(c.left[i]));
    ASSERT_FLOAT_EQ(c.left[i], c.right[i]) << "a mono sound feeds both channels equally";
    // Counts sign changes. A sine has two per cycle, so 441 Hz should give 882 a second, and 2
    // percent either way is accepted.
    if ((c.left[i - 1] < 0.0f) != (c.left[i] < 0.0f)) ++crossings;
  }
  // Full amplitude of 1.0 at volume 0.5.
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  const double seconds = static_cast<double>(last - first - 2 * margin) / c.rate;
  EXPECT_NEAR(crossings / seconds, 2 * 441.0, 2 * 441.0 * 0.02) << "resampled to the wrong pitch";

  // Once dropped it fades out within a few milliseconds and stays exactly silent.
  const std::size_t lastSound = c.loudFrames(0.0f).back();
  // The burst ends at the last frame above 0.01, while lastSound is the last frame that is not
  // exactly zero. The distance between them is the tail of the fade, which must be shorter than 10
  // ms.
  EXPECT_LT(lastSound - last, margin);
  EXPECT_GT(c.left.size() - lastSound, static_cast<std::size_t>(c.rate / 10));
}

TEST_F(AudioOutputTest, OneShotPlaysOnceAndANewStartTimeRestartsIt) {
  const auto blip = sine(441.0, 0.1, 0.8f);
  const Capture c = run([&](engine::AudioOutput& out) {
    // Fifteen rounds of 20 ms last three times as long as the blip. If resubmitting restarted it,
    // or if it looped, more than one burst would appear before the restart below.
    for (int i = 0; i < 15; ++i) {  // resubmitted every frame, as the game does
      out.submit({{3, blip, 1.0, 1.0f, false}});
      sleepMs(20);
    }
    // Same id and same sound, so the new start time alone causes the second burst.
    out.submit({{3, blip, 2.0, 1.0f, false}});
    sleepMs(250);
  });
  const auto bursts = c.bursts();
  ASSERT_EQ(bursts.size(), 2u);
  for (const auto& [first, last] : bursts)
    EXPECT_NEAR(static_cast<double>(last - first) / c.rate, 0.1, 0.005);
}

TEST_F(AudioOutputTest, LimitsTheMixBelowFullScaleAndKeepsStereoChannelsApart) {
  const auto left = sine(441.0, 1.0, 1.0f, 2);
  const Capture c = run([&](engine::AudioOutput& out) {
    // Both voices play the same tone, so their peaks can add up to 0.8 + 0.8 = 1.6 and the limiter
    // has work to do.
    out.submit({{1, left, 0.0, 0.8f, true}, {2, left, 0.0, 0.8f, true}});
    sleepMs(300);
  });
  const auto loud = c.loudFrames();
  ASSERT_FALSE(loud.empty());
  float peak = 0.0f;
  float rightPeak = 0.0f;
  // Starts at the very first loud frame, so an overshoot before the limiter has settled would be
  // caught.
  for (std::size_t i = loud.front(); i < c.left.size(); ++i) {
    peak = std::max(peak, std::fabs(c.left[i]));
    rightPeak = std::max(rightPeak, std::fabs(c.right[i]));
  }
  EXPECT_LE(peak, engine::AudioOutput::kCeiling) << "two voices at 0.8 never reach full scale";
  EXPECT_LT(peak, 0.9f) << "at least 1 dB below full scale";
  // The lower bound rules out a mix that stays under the ceiling only because it was turned down
  // too far.
  EXPECT_GT(peak, engine::AudioOutput::kCeiling - 0.01f) << "the limiter holds the level at its ceiling";
  EXPECT_EQ(rightPeak, 0.0f);
}

TEST_F(AudioOutputTest, PausingOrMutingSilencesWithinAFewMilliseconds) {
  const auto tone = sine(441.0, 1.0, 1.0f);
  for (const bool pause : {true, false}) {
    const Capture c = run([&](engine::AudioOutput& out) {
      out.submit({{1, tone, 0.0, 1.0f, true}});
      sleepMs(150);
      if (pause)
        out.setPaused(true);
      else
        out.setMuted(true);
      sleepMs(200);
    });
    const char* what = pause ? "paused" : "muted";
    // With a threshold of 0 a single non-zero sample counts, so the 100 ms asked for at the end
    // must be exact silence.
    const auto loud = c.loudFrames(0.0f);
    ASSERT_FALSE(loud.empty()) << what;
    EXPECT_EQ(c.bursts().size(), 1u) << what;
    EXPECT_GT(c.left.size() - loud.back(), static_cast<std::size_t>(c.rate / 10)) << what;
  }
}

TEST_F(AudioOutputTest, PauseOrMuteSetBeforeOpenHoldsFromTheFirstFrame) {
  const auto tone = sine(441.0, 1.0, 1.0f);
  for (const bool pause : {true, false}) {
    // The second callback runs before open(), so the setting has to be remembered until there is a
    // device.
    const Capture c = run(
        [&](engine::AudioOutput& out) {
          out.submit({{1, tone, 0.0, 1.0f, true}});
          sleepMs(150);
        },
        [&](engine::AudioOutput& out) { pause ? out.setPaused(true) : out.setMuted(true); });
    // At least 50 ms must have been recorded, otherwise an empty file would pass the silence
    // check.
    ASSERT_GT(c.left.size(), static_cast<std::size_t>(c.rate / 20));
    EXPECT_TRUE(c.loudFrames(0.0f).empty()) << (pause ? "paused" : "muted");
  }
}

TEST_F(AudioOutputTest, ResumingAfterPauseBringsTheSoundBack) {
  const auto tone = sine(441.0, 1.0, 1.0f);
  const Capture c = run([&](engine::AudioOutput& out) {
    out.submit({{1, tone, 0.0, 1.0f, true}});
    sleepMs(150);
    out.setPaused(true);
    sleepMs(150);
    out.setPaused(false);
    sleepMs(150);
  });
  // The pause of 150 ms is far longer than the 20 ms gap, so the sound before and after it counts
  // as two bursts.
  EXPECT_EQ(c.bursts().size(), 2u);
}

// Walks through the calls before, between and after failed opens. It is a plain TEST because the
// fixture would select the disk driver.
TEST(AudioOutputFailureTest, EveryCallIsHarmlessWhenNoDeviceOpens) {
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  const auto tone = sine(441.0, 0.1, 1.0f);
  engine::AudioOutput out;
  out.submit({{1, tone, 0.0, 1.0f, false}});  // before any open

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(out.open());
  const std::string log = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 matches only at the start, so this checks the prefix. The next line
  // checks that the message is a single line.
  EXPECT_EQ(log.rfind("audio: ", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(out.sampleRate(), 0);
  out.submit({{1, tone, 0.0, 1.0f, false}, {2, nullptr, 0.0, 1.0f, true}});
  out.setPaused(true);
  out.setMuted(true);
  out.close();
  EXPECT_FALSE(out.open());
  unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioOutputTest, IgnoresVoicesWithoutUsableSamples) {
  auto empty = std::make_shared<engine::PcmSound>();
  empty->sampleRate = 22050;
  empty->channels = 1;
  // Copied from a real tone, so the samples are there and only the rate is unusable.
  auto noRate = std::make_shared<engine::PcmSound>(*sine(441.0, 0.1, 1.0f));
  noRate->sampleRate = 0;
  const Capture c = run([&](engine::AudioOutput& out) {
    out.submit({{1, nullptr, 0.0, 1.0f, true},
                {2, empty, 0.0, 1.0f, true},
                {3, noRate, 0.0, 1.0f, true}});
    sleepMs(100);
  });
  EXPECT_TRUE(c.loudFrames(0.0f).empty());
}

}  // namespace

namespace {
TEST_F(AudioOutputTest, APitchChangeSpeedsTheVoiceUpWithoutRestartingIt) {
  const auto tone = sine(441.0, 1.0, 0.5f);
  const Capture c = run([&](engine::AudioOutput& out) {
    for (int i = 0; i < 15; ++i) {  // resubmitted every frame, the pitch rising half-way
      // Seven rounds at normal pitch last about 140 ms. Eight at double pitch and the final wait
      // add about 260, so the change falls roughly a third of the way into the burst.
      out.submit({{5, tone, 0.0, 1.0f, true, i < 7 ? 1.0f : 2.0f}});
      sleepMs(20);
    }
    sleepMs(100);
  });
  const auto bursts = c.bursts();
  ASSERT_EQ(bursts.size(), 1u) << "one voice, never restarted";
  const auto [first, last] = bursts[0];
  const std::size_t mid = (first + last) / 2;
  auto crossingsPerSecond = [&](std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
      if ((c.left[i - 1] < 0.0f) != (c.left[i] < 0.0f)) ++n;
    return n * static_cast<double>(c.rate) / static_cast<double>(to - from);
  };
  // Only the first and last quarters are measured. The change lies between them, so each window
  // holds a single pitch, and 10 ms at either end are skipped for the fades.
  const std::size_t quarter = (last - first) / 4;
  const double early = crossingsPerSecond(first + c.rate / 100, first + quarter);
  const double late = crossingsPerSecond(mid + quarter, last - c.rate / 100);
  EXPECT_NEAR(early, 2 * 441.0, 441.0 * 0.1);
  EXPECT_NEAR(late, 2 * 882.0, 882.0 * 0.1) << "twice the speed, twice the pitch";
}
}  // namespace
