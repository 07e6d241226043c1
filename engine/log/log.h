#pragma once
// The engine's log: lines go to standard error, and to a capture sink while a test holds one.
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace log {

void write(LogLevel level, const std::string& line);
inline void info(const std::string& line) { write(LogLevel::Info, line); }
inline void warn(const std::string& line) { write(LogLevel::Warning, line); }
inline void error(const std::string& line) { write(LogLevel::Error, line); }

// True when a line of `level` goes anywhere (standard error or a capture): lines that cost a
// string to build in play are built only then.
bool wanted(LogLevel level);

// Silences standard error (the lines still reach a capture); for benchmarks and noisy tests.
void setQuiet(bool quiet);
// Lines below `level` reach a capture but not standard error (default: every line does). The
// game shows only warnings and errors there unless asked for more.
void setStandardErrorLevel(LogLevel level);

}  // namespace log

// Records every line written while it lives; captures nest, the innermost one records.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> texts(LogLevel level) const;
    std::vector<std::string> errors() const { return texts(LogLevel::Error); }
    bool contains(const std::string& fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void log::write(LogLevel, const std::string&);
    std::vector<Line> lines_;
    LogCapture* outer_ = nullptr;
};

}  // namespace engine
