#pragma once
// Reading files the game did not write in this run: content, saves, recordings. Every size is
// capped and every nesting depth bounded before anything is allocated or recursed over, and each
// failure comes back as one line naming the file.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper than any file the game ships (templates nest about 14 levels); shallow enough that
// recursive code over the parsed value cannot run out of stack.
constexpr int kMaxJsonDepth = 64;

// Size caps by kind of file, far above what the shipped files need.
constexpr std::size_t kMaxTextFileBytes = 4u << 20;     // templates, scenes, the catalogue
constexpr std::size_t kMaxStoreFileBytes = 64u << 10;   // a handful of saved integers
constexpr std::size_t kMaxImageFileBytes = 32u << 20;
constexpr std::size_t kMaxMeshFileBytes = 16u << 20;

// Reads the whole of `path` into `out` when it is a regular file of at most `maxBytes`. Reads
// through a stream, so a device or a growing file cannot pull in more than the cap. On failure
// `error` says why, naming the file (with the system's reason where there is one).
bool readFileCapped(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error);

// Parses JSON text; refuses text nested deeper than `maxDepth` before parsing it. Returns a
// discarded value with a reason in `error` (without the file name) when the text is unusable.
nlohmann::json parseJsonText(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth);

// At most `maxChars` of a value's JSON text, for error messages about it.
std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars = 60);

// At most `maxChars` of a text taken from a file (a name, a key, a path), for error messages.
std::string shortText(std::string_view text, std::size_t maxChars = 120);

}  // namespace engine
