#pragma once
// A host on a private content and data folder, for tests that build tiny worlds.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/host/host.h"
#include "engine/log/log.h"

namespace testing_support {

inline std::string makeTempDir(const std::string& label) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("gatecrash-" + label + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Owns a host whose content folder is empty (or the project's, on request).
struct TestHost {
    explicit TestHost(bool projectContent = false)
        : content(projectContent ? std::string() : makeTempDir("content")),
          data(makeTempDir("data")),
          host(engine::HostOptions{content, data}) {}
    void writeContent(const std::string& relative, const std::string& text) {
        if (content.empty()) {
            ADD_FAILURE() << "a test must not write into the project's content (" << relative << ")";
            return;
        }
        writeFile(host.resources().contentDir() + "/" + relative, text);
    }
    std::string content;
    std::string data;
    engine::Host host;
};

}  // namespace testing_support
