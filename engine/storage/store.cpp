#include "engine/storage/store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;

std::string Store::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/gatecrash";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/gatecrash";
    return ".gatecrash";
}

Store::Store(std::string dataDir) : dir_(std::move(dataDir)), path_(dir_ + "/store.json") {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    bool valid = json.is_object();
    if (valid) {
        for (auto& [key, value] : json.items()) {
            if (!value.is_number_integer()) {
                valid = false;
                break;
            }
            int64_t v = value.get<int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) {
                valid = false;
                break;
            }
            values_[key] = int32_t(v);
        }
    }
    if (!valid) {
        values_.clear();
        std::string aside;
        for (int i = 1;; ++i) {
            aside = path_ + ".corrupt-" + std::to_string(i);
            if (!fs::exists(aside)) break;
        }
        fs::rename(path_, aside, ec);
        log::warn("store: " + path_ + " is corrupt; starting empty, the old file is kept as " + aside);
    }
}

int32_t Store::getInt(const std::string& key, int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Store::has(const std::string& key) const { return values_.count(key) != 0; }

bool Store::setInt(const std::string& key, int32_t value) {
    values_[key] = value;
    return save();
}

void Store::remove(const std::string& key) {
    if (values_.erase(key)) save();
}

bool Store::save() {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [k, v] : values_) json[k] = v;
    std::string text = json.dump(2) + "\n";
    std::string tmp = path_ + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (f) ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) {
        fs::rename(tmp, path_, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        log::error("store: could not write " + path_);
    }
    return ok;
}

}  // namespace engine
