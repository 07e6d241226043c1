#pragma once
// Writing files: every writer of the engine, the game and the tools goes through these, so none
// follows a link planted where it writes and none leaves half a file behind.
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` as the whole of `path`, or leaves `path` as it was. The bytes go to PATH.tmp,
// created exclusively (a leftover file or a link in its place is removed, never followed), synced,
// and renamed over `path` (which replaces a link at `path` itself, never its target). On failure
// removes the temporary file and sets `error` to "PATH: could not be written (reason)".
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Appends `bytes` to `path`, creating it when missing; refuses a link at `path` and anything
// but a regular file. A last line left unfinished (by a crash) is ended first, so it spoils only
// itself. `error` as above.
bool appendLineToFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace engine
