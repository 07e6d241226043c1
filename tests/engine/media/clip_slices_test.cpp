// Sound clips loaded ahead a slice at a time give what a load at first play gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/media/ogg.h"
#include "media_fixture.h"

using namespace engine;

namespace {
struct ClipSlicesTest : media_testing::MediaTest {
    // Gives every test a long and a short Ogg, a short WAV and a file that begins like an Ogg but
    // cannot be decoded. EXPECT is used because googletest's ASSERT macros cannot be used in a
    // constructor.
    ClipSlicesTest() {
        const std::string dir = t.host.resources().contentDir() + "/Sounds/";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(defaultContentDir() + "/Sounds/Music1.ogg", dir + "Music.ogg");
        std::filesystem::copy_file(defaultContentDir() + "/Sounds/Defeat.ogg", dir + "Short.ogg");
        std::string error;
        EXPECT_TRUE(saveWav(dir + "Beep.wav", PcmSound{22050, 1, std::vector<float>(2205, 0.25f)}, error)) << error;
        t.writeContent("Sounds/Broken.ogg", "OggS but nothing after it");
    }
    // A full path with its extension, for calling the decoder directly; Resources takes
    // "Sounds/Music" style paths instead.
    std::string file(const std::string& name) { return t.host.resources().contentDir() + "/Sounds/" + name; }
};
}  // namespace

TEST_F(ClipSlicesTest, AClipPreparedInSlicesHasTheSamplesOfAWholeDecode) {
    PcmSound whole;
    std::string error;
    ASSERT_TRUE(loadOgg(file("Music.ogg"), whole, error)) << error;

    Resources& r = t.host.resources();
    r.prepareAsset<AudioClip>("Sounds/Music");
    r.prepareAsset<AudioClip>("Sounds/Beep");
    r.prepareAsset<AudioClip>("Sounds/Music");  // once is enough
    // Each call with a budget of 0 does one slice. The music needs about 25, so decoding it twice
    // because of the repeated request would come to about 50 and break the upper bound.
    int slices = 0;
    while (r.prepareFor(0)) ++slices;
    EXPECT_GT(slices, 20) << "25 s of music is decoded about a second per slice";
    EXPECT_LT(slices, 40) << "and only once";
    // Checked before asset() is called, since asset() could load the clip itself and hide that
    // preparing had failed.
    ASSERT_TRUE(r.assetLoaded<AudioClip>("Sounds/Music"));
    ASSERT_TRUE(r.assetLoaded<AudioClip>("Sounds/Beep"));
    std::shared_ptr<AudioClip> music = r.asset<AudioClip>("Sounds/Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name(), "Sounds/Music");
    EXPECT_EQ(music->pcm()->sampleRate, whole.sampleRate);
    EXPECT_EQ(music->pcm()->channels, whole.channels);
    EXPECT_EQ(music->pcm()->samples, whole.samples);
    EXPECT_NEAR(r.asset<AudioClip>("Sounds/Beep")->length(), 0.1f, 1e-4f);
}

TEST_F(ClipSlicesTest, ASecondDecoderOpenMeanwhileLeavesTheFirstWhole) {
    PcmSound music, shortSound, alone;
    std::string error;
    // Decoded with no other decoder open, to compare with the decode made in the middle of the
    // music.
    ASSERT_TRUE(loadOgg(file("Short.ogg"), alone, error)) << error;
    OggDecoder slow;
    ASSERT_TRUE(slow.open(file("Music.ogg"), error)) << error;
    // True means there is more to decode, so the music is still unfinished when the short sound is
    // read.
    ASSERT_TRUE(slow.decode(5000));
    // A sound played while the music is loaded ahead: decoded whole in between.
    ASSERT_TRUE(loadOgg(file("Short.ogg"), shortSound, error)) << error;
    while (slow.decode(5000)) {
    }
    // Called after decode() has returned false; it hands over all the samples gathered so far.
    ASSERT_TRUE(slow.finish(music, error)) << error;
    PcmSound once;
    ASSERT_TRUE(loadOgg(file("Music.ogg"), once, error)) << error;
    EXPECT_EQ(music.samples, once.samples);
    EXPECT_EQ(shortSound.samples, alone.samples);
}

TEST_F(ClipSlicesTest, AMissingOrBrokenClipPreparedIsLoggedOnceAndStaysMissing) {
    // The first path has no file, the second has one that does not decode. Both have to end the
    // same way.
    for (const char* path : {"Sounds/Nothing", "Sounds/Broken"}) {
        SCOPED_TRACE(path);
        LogCapture log;
        t.host.resources().prepareAsset<AudioClip>(path);
        while (t.host.resources().prepareFor(0)) {
        }
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find(std::string("audio clip '") + path + "'"), std::string::npos) << log.errors()[0];
        // Asking again must answer null from memory; a second attempt at the file would log a
        // second error.
        EXPECT_EQ(t.host.resources().asset<AudioClip>(path), nullptr);
        EXPECT_EQ(log.errors().size(), 1u) << "remembered, as a load at first play would be";
    }
}
