/*
 * Sends each log line first to the innermost live capture and then, unless silenced or below the
 * set level, to standard error with a prefix for its severity.
 */
#include "engine/log/log.h"

#include <cstdio>

namespace engine {
namespace {
LogCapture* g_capture = nullptr;
bool g_quiet = false;
LogLevel g_stderrLevel = LogLevel::Info;
}  // namespace

void log::write(LogLevel level, const std::string& line) {
    if (g_capture) g_capture->lines_.push_back({level, line});
    if (g_quiet || int(level) < int(g_stderrLevel)) return;
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
}

bool log::wanted(LogLevel level) { return g_capture || (!g_quiet && int(level) >= int(g_stderrLevel)); }

void log::setQuiet(bool quiet) { g_quiet = quiet; }

void log::setStandardErrorLevel(LogLevel level) { g_stderrLevel = level; }

// The captures form a chain through `outer_`, with the newest as the active one. They must be
// destroyed in reverse order of creation, as scoped objects are, because each destructor puts back
// the capture it replaced.
LogCapture::LogCapture() : outer_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = outer_; }

std::vector<std::string> LogCapture::texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(const std::string& fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
