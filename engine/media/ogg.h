#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/media/wav.h"

struct stb_vorbis;

namespace engine {

// Reads an Ogg Vorbis file, mono or stereo, decoding it whole. A stream damaged part way keeps
// the frames decoded before the damage (as a truncated WAV keeps its frames); a file that yields
// no sound at all, or is not Ogg Vorbis, returns false, leaves `out` untouched and puts a
// one-line reason, naming the file, in `error`.
bool loadOgg(const std::string& path, PcmSound& out, std::string& error);

// The same decoding a piece at a time, for a sound prepared over several frames:
// open(), decode() until it returns false, then finish(). Same results and errors as loadOgg.
class OggDecoder {
public:
    OggDecoder() = default;
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Reads the file and its stream headers; false, with the reason in `error`, when it is not a
    // sound this decoder can play.
    bool open(const std::string& path, std::string& error);
    // Decodes at least `samples` more samples (a few thousand at a time); false once the stream
    // is done (its end, damage, or the decoded limit).
    bool decode(std::size_t samples);
    // The sound decoded; false (with `error`) when the stream gave none. Closes the stream.
    bool finish(PcmSound& out, std::string& error);

private:
    void close();
    std::string path_;
    std::string bytes_;
    // The decoder's working memory, kept between streams and grown when one needs more.
    std::vector<char> work_;
    stb_vorbis* stream_ = nullptr;
    PcmSound decoded_;
};

}  // namespace engine
