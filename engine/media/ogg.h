#pragma once

#include <memory>
#include <string>

#include "engine/media/wav.h"

namespace engine {

// Decodes an Ogg Vorbis file a piece at a time, so that a long one can be loaded ahead over
// several frames; loadOgg is open, decode to the end, finish.
class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    // False, with a one-line reason naming the file in `error`, when it is not a usable stream.
    bool open(const std::string& path, std::string& error);
    // Decodes about `frames` more sample frames; false once the stream is over (or damaged).
    bool decode(int frames);
    // The sound decoded, as loadOgg gives it.
    bool finish(PcmSound& out, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Reads an Ogg Vorbis file, mono or stereo, decoding it whole. A stream damaged part way keeps
// the frames decoded before the damage (as a truncated WAV keeps its frames); a file that yields
// no sound at all, or is not Ogg Vorbis, returns false, leaves `out` untouched and puts a
// one-line reason, naming the file, in `error`.
bool loadOgg(const std::string& path, PcmSound& out, std::string& error);

}  // namespace engine
