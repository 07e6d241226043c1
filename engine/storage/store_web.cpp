// The persistent store in a browser: the same JSON text as the native file, kept as one IndexedDB
// record (store_web.js loads every record before main() and sends each write at once).
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/storage/store.h"

// clang-format off
EM_JS(char*, storeWebRead, (const char* key), {
    var text = gatecrashStore.records[UTF8ToString(key)];
    if (typeof text !== "string") return 0;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(int, storeWebHas, (const char* key), { return typeof gatecrashStore.records[UTF8ToString(key)] === "string"; });
EM_JS(int, storeWebWrite, (const char* key, const char* text), {
    return gatecrashStorePut(UTF8ToString(key), UTF8ToString(text)) ? 1 : 0;
});
EM_JS(char*, storeWebProblem, (), {
    var text = gatecrashStore.db ? "" : (gatecrashStore.problem || "IndexedDB is not open");
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

namespace engine {
namespace {
std::string take(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}
}  // namespace

std::string Store::defaultDataDir() { return "gatecrash"; }

Store::Store(std::string dataDir) : dir_(std::move(dataDir)), path_(dir_ + "/store.json") {
    if (std::string problem = take(storeWebProblem()); !problem.empty())
        log::warn("store: " + problem + "; progress is kept for this visit only");
    if (!storeWebHas(path_.c_str())) return;
    auto json = nlohmann::json::parse(take(storeWebRead(path_.c_str())), nullptr, false);
    bool valid = json.is_object();
    if (valid) {
        for (auto& [key, value] : json.items()) {
            if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX) {
                valid = false;
                break;
            }
            values_[key] = int32_t(value.get<int64_t>());
        }
    }
    if (!valid) {
        values_.clear();
        std::string aside;
        for (int i = 1;; ++i) {
            aside = path_ + ".corrupt-" + std::to_string(i);
            if (!storeWebHas(aside.c_str())) break;
        }
        storeWebWrite(aside.c_str(), take(storeWebRead(path_.c_str())).c_str());
        log::warn("store: " + path_ + " is corrupt; starting empty, the old record is kept as " + aside);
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
    if (storeWebWrite(path_.c_str(), (json.dump(2) + "\n").c_str())) return true;
    log::error("store: could not write " + path_ + " to IndexedDB");
    return false;
}

}  // namespace engine
