/*
 * Reads files and JSON text within given limits. Failures come back as a message in `error` with
 * false or a discarded value, so callers need not catch parse exceptions.
 */
#include "engine/core/untrusted.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace engine {

bool readFileCapped(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    // Asks the open stream, not the path, so the checks hold for the very file that is read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        error = path + ": not a regular file";
        return false;
    }
    if (std::size_t(st.st_size) > maxBytes) {
        std::fclose(f);
        error = path + ": " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " this kind of file may have";
        return false;
    }
    std::string text;
    text.resize(std::size_t(st.st_size));
    std::size_t got = std::fread(text.data(), 1, text.size(), f);
    bool failed = std::ferror(f) != 0;
    // A file that grew since fstat: read one byte more to find out, never the rest.
    bool grew = got == text.size() && std::fgetc(f) != EOF;
    std::fclose(f);
    if (failed) {
        error = path + ": cannot read (" + std::strerror(errno) + ")";
        return false;
    }
    if (grew) {
        error = path + ": changed while being read";
        return false;
    }
    // A file that shrank since fstat gives fewer bytes without an error; the text is cut to what
    // arrived.
    text.resize(got);
    // `out` is assigned only here, so a failed read leaves the caller's string as it was.
    out = std::move(text);
    return true;
}

nlohmann::json parseJsonText(std::string_view text, std::string& error, int maxDepth) {
    // Counts brackets outside strings; `escaped` keeps a \" from ending a string. With maxDepth 2,
    // "[[1]]" passes and "[[[1]]]" is refused at byte 2.
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                error = "nested deeper than " + std::to_string(maxDepth) + " levels (at byte " + std::to_string(i) + ")";
                return nlohmann::json(nlohmann::json::value_t::discarded);
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

std::string jsonExcerpt(const nlohmann::json& value, std::size_t maxChars) {
    // Invalid UTF-8 is replaced, because the default handler would throw while an error message is
    // being built.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The dots come on top of the limit: 60 gives up to 63 bytes.
    if (text.size() > maxChars) text = text.substr(0, maxChars) + "...";
    return text;
}

std::string shortText(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    return std::string(text.substr(0, maxChars)) + "...";
}

}  // namespace engine
