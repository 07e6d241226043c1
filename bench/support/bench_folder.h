#pragma once
// A folder of its own for one benchmark process under the system's temporary folder, so that
// runs side by side (one per core) neither share nor remove each other's saved progress. The
// folders are removed when the process ends.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::filesystem::path benchFolder(const std::string& name) {
    struct Made {
        std::vector<std::filesystem::path> folders;
        ~Made() {
            std::error_code ignored;
            for (const auto& f : folders) std::filesystem::remove_all(f, ignored);
        }
    };
    static Made made;
    const auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    made.folders.push_back(folder);
    return folder;
}
