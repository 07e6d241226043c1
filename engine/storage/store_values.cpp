// What both backends of the persistent store share: the values in memory and the JSON text they
// are kept as (a file natively, an IndexedDB record in a browser).
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"
#include "engine/storage/store.h"

namespace engine {

int32_t Store::getInt(const std::string& key, int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Store::has(const std::string& key) const { return values_.count(key) != 0; }

bool Store::setInt(const std::string& key, int32_t value) {
    values_[key] = value;
    ++writes_;
    return save();
}

void Store::remove(const std::string& key) {
    if (values_.erase(key)) ++writes_, save();
}

bool Store::readValues(std::string_view text, std::string& parseError) {
    values_.clear();
    auto json = parseJsonText(text, parseError);
    if (json.is_discarded()) return false;
    if (!json.is_object()) return parseError = "not a JSON object of saved values", false;
    for (auto& [key, value] : json.items()) {
        if (!value.is_number_integer()) {
            values_.clear();
            parseError = "\"" + shortText(key, 40) + "\" is not a whole number";
            return false;
        }
        int64_t v = value.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) {
            values_.clear();
            parseError = "\"" + shortText(key, 40) + "\" is outside the 32-bit range";
            return false;
        }
        values_[key] = int32_t(v);
    }
    return true;
}

std::string Store::valuesText() const {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [k, v] : values_) json[k] = v;
    return json.dump(2) + "\n";
}

}  // namespace engine
