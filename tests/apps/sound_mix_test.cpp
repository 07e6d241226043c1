// The player's sound switches as heard: the start scene's sound manager plays its music and an
// effect through the platform mixer on SDL's disk driver, and the captured mix shows which of
// them sounds with each setting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/platform/audio_output.h"
#include "game/foundation/GameSettings.h"
#include "game/foundation/Overlord.h"
#include "game/sound/SoundManager.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

// Captures what the platform mixer really puts out, so that a switch is judged by sound and not by
// a flag. SetUp brings the start scene up far enough for Overlord to hold its sound manager, then
// points SDL's disk driver at a raw file. Each loudness() call opens its own output on that
// driver, plays one sound and measures the file.
class SoundMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setQuiet(true);
        registerAllComponents();
        host_ = std::make_unique<engine::Host>(engine::HostOptions{"", testing_support::makeTempDir("mix")});
        installSystems(*host_);
        ASSERT_TRUE(host_->loadScene("0.StartScene"));
        host_->runFrame(1.f / 60);
        sound_ = Overlord::_Instance ? Overlord::_Instance->_SoundManager.get() : nullptr;
        ASSERT_NE(sound_, nullptr);
        // The process id keeps test processes that run side by side from writing into one capture
        // file.
        file_ = fs::temp_directory_path() / ("sound_mix_test_" + std::to_string(::getpid()) + ".raw");
        // SDL reads both variables when the audio device opens, so they must be set before
        // loudness() opens its output.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    void TearDown() override {
        fs::remove(file_);
        // Leaves later tests in this process on SDL's silent driver, so none of them writes a
        // capture file.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // The loudness (RMS) of 0.2 s of the mix, as the window build feeds it, with only the music
    // or only an effect playing.
    double loudness(bool musicOnly) {
        // The other source is stopped first, because the previous call may have left it playing
        // and the measurement cannot tell the two apart.
        if (musicOnly) {
            sound_->_EventSound->stop();
            sound_->PlayBGM();
        } else {
            sound_->_LoopSound->stop();
            sound_->PlayOpenGateSound();
        }
        engine::AudioOutput out;
        if (!out.open()) {
            ADD_FAILURE() << "the disk driver did not open";
            return -1;
        }
        auto* audio = host_->system<engine::AudioSystem>();
        // Twelve frames of 1/60 s make the 0.2 s. The 17 ms sleep keeps real time in step, since
        // the device pulls samples by the wall clock and not by game time.
        for (int i = 0; i < 12; ++i) {
            host_->runFrame(1.f / 60);
            // The mute travels to the output apart from the voices, so both must be passed on each
            // frame.
            out.setMuted(audio->muted());
            std::vector<engine::Voice> voices;
            for (auto& v : audio->playingVoices()) voices.push_back({v.id, v.sound, v.startTime, v.volume, v.loop, v.pitch});
            out.submit(voices);
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
        }
        const int channels = out.channels(), rate = out.sampleRate();
        // Closing ends the capture before the file is read back.
        out.close();
        std::ifstream in(file_, std::ios::binary);
        std::vector<float> raw;
        for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) raw.push_back(v);
        const size_t skip = size_t(rate / 20) * size_t(channels);  // the device's first buffer
        double sum = 0;
        size_t n = 0;
        for (size_t i = skip; i < raw.size(); ++i, ++n) sum += double(raw[i]) * raw[i];
        // A capture no longer than the skipped part leaves n at 0, and the guard avoids dividing
        // by it.
        return n ? std::sqrt(sum / double(n)) : 0;
    }

    std::unique_ptr<engine::Host> host_;
    SoundManager* sound_ = nullptr;
    fs::path file_;
};

TEST_F(SoundMixTest, EachSwitchSilencesItsOwnSoundAndTheMuteSilencesBoth) {
    struct Case {
        const char* name;
        bool music, effects, muted;
        bool hearMusic, hearEffect;
    } cases[] = {
        {"both on", true, true, false, true, true},
        {"music off: effects only", false, true, false, false, true},
        {"effects off: music only", true, false, false, true, false},
        {"muted", true, true, true, false, false},
    };
    constexpr double kHeard = 0.01;
    for (const Case& c : cases) {
        GameSettings s;
        s.music = c.music;
        s.effects = c.effects;
        s.muted = c.muted;
        s.ApplyAudio(*host_);
        // The order matters: the effect's call stops the music that the first call started.
        const double music = loudness(true), effect = loudness(false);
        EXPECT_EQ(music > kHeard, c.hearMusic) << c.name << ": music at " << music;
        EXPECT_EQ(effect > kHeard, c.hearEffect) << c.name << ": effect at " << effect;
        // Stricter than kHeard: a leak of 0.005 would count as unheard above but still fails here.
        if (!c.hearMusic) EXPECT_LT(music, 1e-6) << c.name;
        if (!c.hearEffect) EXPECT_LT(effect, 1e-6) << c.name;
    }
}

}  // namespace
