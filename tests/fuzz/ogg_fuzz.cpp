// Ogg Vorbis sound files.
#include "engine/media/ogg.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // loadOgg takes a path, so each input overwrites the same scratch file.
    std::string path = fuzz_support::writeScratch("sound.ogg", fuzz_support::asText(data, size));
    engine::PcmSound sound;
    std::string error;
    // A rejected input ends here, its length never asked for.
    if (engine::loadOgg(path, sound, error)) (void)sound.lengthSeconds();
    return 0;
}
