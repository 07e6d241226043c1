#pragma once
// Shared pieces of the fuzz harnesses: each harness defines LLVMFuzzerTestOneInput; built with
// clang it links libFuzzer, built with the normal compiler it links driver.cpp, which runs it once
// over every file it is given (seed corpora and saved crash reproducers).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "engine/log/log.h"

namespace fuzz_support {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own for files a loader wants to read by path; emptied on request.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string d = base + "/gatecrash-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void clearScratch() {
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(scratchDir(), ec)) std::filesystem::remove_all(entry.path(), ec);
}

inline std::string writeScratch(const std::string& name, std::string_view bytes) {
    std::string path = scratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

// Loaders log every problem; a fuzzer feeds them millions.
inline void quietOnce() {
    static const bool done = (engine::log::setQuiet(true), true);
    (void)done;
}

}  // namespace fuzz_support
