/*
 * Checks audio sources, the voice list they produce and the loading of clips from WAV and Ogg
 * files. Calling play() on a source puts an entry in the list returned by
 * AudioSystem::playingVoices(), and the tests read that list instead of any sound output. Time
 * moves on through runFrame, so the end of a clip is counted in frames. The loading tests put
 * files in the host's content folder and ask for them by a path without an extension, either at
 * first use or ahead of time in slices.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log/log.h"
#include "engine/media/ogg.h"
#include "media_fixture.h"

using namespace engine;
using media_testing::MediaTest;

namespace {

// One second of silence-free mono at 8 kHz.
std::shared_ptr<AudioClip> oneSecondClip() {
    // 8000 samples at 8000 per second on one channel last exactly 1 s, the length the frame counts
    // below rely on.
    return AudioClip::fromSamples(std::vector<float>(8000, 0.25f), 8000, 1, "tone");
}

struct AudioTest : MediaTest {
    // Creates a new object with its own clip for each call, so sources made in one test share
    // nothing but the host.
    AudioSource* makeSource(bool loop = false) {
        SceneObject* o = t.host.createObject("Speaker");
        auto* s = o->addComponent<AudioSource>();
        s->setClip(oneSecondClip());
        s->setLoop(loop);
        return s;
    }
    AudioSystem& audio() { return *t.host.system<AudioSystem>(); }
};

TEST_F(AudioTest, PlayingLastsTheClipsLengthInScaledGameTime) {
    struct Case {
        const char* name;
        float timeScale;
        int framesStillPlaying;  // 0.1 s real frames after play() that still report playing
    };
    // At half speed a 0.1 s frame moves game time by 0.05 s, so 19 frames make 0.95 s. Two more
    // frames follow in both cases, reaching 1.1 s and 1.05 s, which keeps the check away from
    // rounding at exactly 1 s.
    const Case cases[] = {{"normal speed", 1.f, 9}, {"half speed takes twice as long", 0.5f, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.host.time().setTimeScale(c.timeScale);
        AudioSource* s = makeSource();
        EXPECT_FLOAT_EQ(s->clip()->length(), 1.f);
        s->play();
        for (int i = 0; i < c.framesStillPlaying; ++i) {
            t.host.runFrame(0.1f);
            ASSERT_TRUE(s->isPlaying()) << "frame " << i;
        }
        t.host.runFrame(0.1f);
        t.host.runFrame(0.1f);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_TRUE(audio().playingVoices().empty());
        // Removes the speaker so that the next case begins with its own source alone.
        t.host.destroyImmediate(&s->object());
    }
}

TEST_F(AudioTest, LoopingPlaysUntilStoppedOrDisabled) {
    AudioSource* s = makeSource(true);
    s->play();
    // Five seconds, or five times the clip's length, so a source that ignored the loop flag would
    // have ended long before.
    for (int i = 0; i < 50; ++i) t.host.runFrame(0.1f);
    EXPECT_TRUE(s->isPlaying());
    s->object().setActive(false);
    EXPECT_FALSE(s->isPlaying()) << "disabling stops the source";
    s->object().setActive(true);
    s->play();
    s->stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, VoicesCarryTheClipVolumeLoopAndAStableIdAndRestartOnPlay) {
    AudioSource* a = makeSource();
    AudioSource* b = makeSource(true);
    a->setVolume(0.4f);
    a->play();
    b->play();
    auto voices = audio().playingVoices();
    ASSERT_EQ(voices.size(), 2u);
    // A copy, because later checks compare a newly fetched list with the values seen here. Voices
    // are listed in the order they were started, so index 0 belongs to a.
    const PlayingVoice va = voices[0];
    EXPECT_EQ(va.sound, a->clip()->pcm());
    EXPECT_FLOAT_EQ(va.volume, 0.4f);
    EXPECT_FALSE(va.loop);
    EXPECT_TRUE(voices[1].loop);
    EXPECT_NE(va.id, voices[1].id);

    t.host.runFrame(0.1f);
    EXPECT_EQ(audio().playingVoices()[0].startTime, va.startTime) << "carries on between frames";
    a->play();
    auto again = audio().playingVoices();
    // A restart keeps the id and moves startTime forward; the two together tell a replay from a
    // voice that merely carries on.
    EXPECT_EQ(again[0].id, va.id);
    EXPECT_GT(again[0].startTime, va.startTime) << "play() restarts";

    t.host.time().setTimeScale(0.f);  // paused: game time stands still, a replay must still restart
    t.host.runFrame(0.1f);
    // With the time scale at 0 the game clock gives the same value twice, so startTime must grow
    // by some other means for the replay to be visible.
    double before = audio().playingVoices()[0].startTime;
    a->play();
    EXPECT_GT(audio().playingVoices()[0].startTime, before);

    audio().setMuted(true);
    EXPECT_TRUE(audio().muted());
    EXPECT_EQ(audio().playingVoices().size(), 2u) << "mute is applied by the mixer, the list stays";
    a->stop();
    ASSERT_EQ(audio().playingVoices().size(), 1u);
    // The looping voice has moved up to index 0 but keeps its id, so voices should be matched by
    // id and not by position.
    EXPECT_EQ(audio().playingVoices()[0].id, voices[1].id);
}

TEST_F(AudioTest, VolumeIsClampedAndOneShotsLayerOnTop) {
    AudioSource* s = makeSource();
    // Values outside 0 to 1 are pulled to the nearer end: -1 becomes 0 and 7 becomes 1.
    for (auto [set, expected] : {std::pair{-1.f, 0.f}, {0.3f, 0.3f}, {7.f, 1.f}}) {
        s->setVolume(set);
        EXPECT_EQ(s->volume(), expected);
    }
    s->setVolume(0.5f);
    s->play();
    // The second argument scales the source's own volume, so the extra voice plays at 0.5 * 0.5 =
    // 0.25 while the first one keeps going.
    s->playOneShot(AssetRef<AudioClip>(oneSecondClip()), 0.5f);
    auto voices = audio().playingVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.25f);
    EXPECT_NE(voices[0].id, voices[1].id);
}

TEST_F(AudioTest, ClipsLoadFromWavFilesAndMissingOnesAreLoggedNotFatal) {
    // The vector holds the samples of both channels together: 22050 values over 2 channels are
    // 11025 per channel, which at 22050 Hz is 0.5 s.
    PcmSound pcm{22050, 2, std::vector<float>(22050 * 2 / 2, 0.1f)};  // half a second of stereo
    std::string error;
    t.writeContent("Sounds/readme.txt", "");  // makes the folder
    ASSERT_TRUE(saveWav(t.host.resources().contentDir() + "/Sounds/Beep.wav", pcm, error)) << error;
    t.writeContent("Speaker.json", R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": "Sounds/Beep", "volume": 0.8, "playOnEnable": true}]})");
    SceneObject* o = t.host.instantiate("Speaker", {0, 0, 0}, kIdentityRotation);
    ASSERT_NE(o, nullptr);
    auto* s = o->getComponent<AudioSource>();
    ASSERT_NE(s->clip(), nullptr);
    EXPECT_NEAR(s->clip()->length(), 0.5f, 1e-4f);
    EXPECT_TRUE(s->isPlaying()) << "playOnEnable";

    LogCapture log;
    // The path has no file behind it. The source ends up with a null clip, play() then does
    // nothing, and the log names the path.
    s->setClip(AssetRef<AudioClip>("Sounds/Nothing"));
    EXPECT_EQ(s->clip(), nullptr);
    s->play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.contains("Sounds/Nothing"));
    // A sample rate of 0 would give a clip no usable length, so no clip is made.
    EXPECT_EQ(AudioClip::fromSamples({0.f}, 0, 1), nullptr);
}

}  // namespace

namespace {
TEST_F(AudioTest, ASwitchedOffBusListsItsVoicesSilentInPlaceWithTheirPitch) {
    AudioSource* music = makeSource(true);
    music->setBus(AudioBus::Music);
    music->setPitch(1.5f);
    AudioSource* effect = makeSource(true);
    music->play();
    effect->play();
    t.host.runFrame(0.1f);
    // Switching a bus off sets the volume of its voices to 0 in the list but does not remove them;
    // the effect on the other bus stays at 1.
    audio().setBusOn(AudioBus::Music, false);
    auto voices = audio().playingVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.f) << "music off, still listed so it keeps its place";
    EXPECT_FLOAT_EQ(voices[0].pitch, 1.5f);
    EXPECT_FLOAT_EQ(voices[1].volume, 1.f);
    const double start = voices[0].startTime;
    audio().setBusOn(AudioBus::Music, true);
    voices = audio().playingVoices();
    EXPECT_FLOAT_EQ(voices[0].volume, 1.f);
    EXPECT_EQ(voices[0].startTime, start) << "back where it was, not restarted";
    // Pitch has an upper limit of 4, applied when it is set.
    music->setPitch(10.f);
    EXPECT_FLOAT_EQ(music->pitch(), 4.f);
}
TEST_F(AudioTest, AnOggBesideAWavOfTheSameNameIsTheOneLoaded) {
    // The WAV is far shorter than the music, so the length alone shows which of the two files was
    // loaded.
    PcmSound pcm{22050, 1, std::vector<float>(2205, 0.1f)};  // a tenth of a second
    std::string error;
    t.writeContent("Sounds/readme.txt", "");
    const std::string dir = t.host.resources().contentDir() + "/Sounds/";
    ASSERT_TRUE(saveWav(dir + "Track.wav", pcm, error)) << error;
    std::filesystem::copy_file(defaultContentDir() + "/Sounds/Music1.ogg", dir + "Track.ogg");
    auto clip = t.host.resources().asset<AudioClip>("Sounds/Track");
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 20.f) << "the Ogg (the shipped music), not the short WAV";
}

TEST_F(AudioTest, AClipStillArrivingIsNotAnErrorAndLoadsOnceItIsThere) {
    bool arriving = true;
    setArrivingContent([&](const std::string& path) { return path == "Sounds/Late" && arriving; });
    LogCapture log;
    // The same reference is asked before and after the file exists. An empty answer given while
    // the file is on its way must therefore not be stored as final.
    AssetRef<AudioClip> ref("Sounds/Late");
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(log.errors().empty()) << "no error for a file on its way";
    t.writeContent("Sounds/readme.txt", "");
    std::string error;
    ASSERT_TRUE(saveWav(t.host.resources().contentDir() + "/Sounds/Late.wav", PcmSound{22050, 1, std::vector<float>(2205, 0.1f)}, error));
    arriving = false;
    // The callback refers to the local variable arriving, so it has to be taken away before the
    // function returns.
    setArrivingContent(nullptr);
    ASSERT_NE(ref.get(), nullptr) << "not remembered as missing";
    EXPECT_NEAR(ref->length(), 0.1f, 1e-4f);
}

// A music track loaded ahead takes many slices, gives exactly what a whole load gives, and is
// where every reference of its path finds it: the file is not read again. A WAV file loads in
// one slice.
TEST_F(AudioTest, ClipsLoadedAheadDecodeInSlicesAndAreFoundByEveryReference) {
    t.writeContent("Sounds/readme.txt", "");
    const std::string dir = t.host.resources().contentDir() + "/Sounds/";
    std::filesystem::copy_file(defaultContentDir() + "/Sounds/Music1.ogg", dir + "Track.ogg");
    std::string error;
    ASSERT_TRUE(saveWav(dir + "Click.wav", PcmSound{22050, 1, std::vector<float>(2205, 0.1f)}, error)) << error;
    // Decoded in one go as the yardstick, while the file still exists; it is deleted further down.
    PcmSound whole;
    ASSERT_TRUE(loadOgg(dir + "Track.ogg", whole, error)) << error;

    LogCapture log;
    Resources& r = t.host.resources();
    r.prepareAsset<AudioClip>("Sounds/Click");
    r.prepareAsset<AudioClip>("Sounds/Track");
    // A time budget of 0 makes a call do one slice and report whether work is left. The limit of
    // 1000 ends the test if that never becomes false.
    int slices = 0;
    while (r.prepareFor(0.0)) ASSERT_LT(++slices, 1000);
    EXPECT_GE(slices, 10) << "the track a slice at a time, not whole in one";
    EXPECT_TRUE(log.errors().empty());
    ASSERT_TRUE(r.hasAsset<AudioClip>("Sounds/Click") && r.hasAsset<AudioClip>("Sounds/Track"));

    std::filesystem::remove(dir + "Track.ogg");
    std::filesystem::remove(dir + "Click.wav");
    AssetRef<AudioClip> track("Sounds/Track"), click("Sounds/Click");
    ASSERT_NE(track.get(), nullptr) << "loaded ahead, so the removed file is not read again";
    ASSERT_NE(click.get(), nullptr);
    // The samples must match exactly, so a gap or an overlap where two slices meet would fail
    // here.
    EXPECT_EQ(track->pcm()->samples, whole.samples);
    EXPECT_EQ(track->pcm()->sampleRate, whole.sampleRate);
    EXPECT_NEAR(click->length(), 0.1f, 1e-4f);
}

}  // namespace
