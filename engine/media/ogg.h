#pragma once

#include <string>

#include "engine/media/wav.h"

namespace engine {

// Reads an Ogg Vorbis file, mono or stereo, decoding it whole. A stream damaged part way keeps
// the frames decoded before the damage (as a truncated WAV keeps its frames); a file that yields
// no sound at all, or is not Ogg Vorbis, returns false, leaves `out` untouched and puts a
// one-line reason, naming the file, in `error`.
bool loadOgg(const std::string& path, PcmSound& out, std::string& error);

}  // namespace engine
