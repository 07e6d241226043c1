// What both backends of the persistent store share: the values in memory and the JSON text they
// are kept as (a file natively, an IndexedDB record in a browser).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"
#include "engine/storage/store.h"

namespace engine {

// Assigning reuses the buffer's capacity. The reference is good only until the next call, which
// overwrites the same buffer.
const std::string& Store::keyText(std::string_view key) const { return key_.assign(key); }

int32_t Store::getInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(keyText(key));
    return it == values_.end() ? fallback : it->second;
}

bool Store::has(std::string_view key) const { return values_.count(keyText(key)) != 0; }

// A map entry can only be allocated by a map, so each one is emplaced and then extracted, which
// leaves the map empty and lets the same key be emplaced again.
std::vector<Store::Values::node_type> Store::spareEntries() {
    constexpr size_t kSpares = 8, kKeyRoom = 32;
    std::vector<Values::node_type> spares;
    spares.reserve(kSpares);
    Values made;
    for (size_t i = 0; i < kSpares; ++i) {
        Values::node_type entry = made.extract(made.emplace(withRoom(kKeyRoom), 0).first);
        spares.push_back(std::move(entry));
    }
    return spares;
}

std::string Store::withRoom(size_t bytes) {
    std::string s;
    s.reserve(bytes);
    return s;
}

bool Store::setInt(std::string_view key, int32_t value) {
    if (auto it = values_.find(keyText(key)); it != values_.end()) {
        it->second = value;
    } else if (!spare_.empty()) {
        // The lookup above found no such key, so the insert takes the entry. Its key buffer is
        // reused for keys that fit; once the eight spares are used up, new keys are allocated
        // below.
        Values::node_type entry = std::move(spare_.back());
        spare_.pop_back();
        entry.key().assign(key);
        entry.mapped() = value;
        values_.insert(std::move(entry));
    } else {
        values_.emplace(key, value);
    }
    // Counts the request before the outcome is known, so a failed write or an unchanged value
    // counts too.
    ++writes_;
    return save();
}

void Store::remove(std::string_view key) {
    // An absent key costs no write.
    if (values_.erase(keyText(key))) ++writes_, save();
}

// All or nothing: a bad entry empties the map again, so a caller that gets false never sees half
// of a file's values.
bool Store::readValues(std::string_view text, std::string& parseError) {
    values_.clear();
    auto json = parseJsonText(text, parseError);
    if (json.is_discarded()) return false;
    if (!json.is_object()) return parseError = "not a JSON object of saved values", false;
    for (auto& [key, value] : json.items()) {
        // 3 passes, while 3.0, true and "3" do not.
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

const std::string& Store::valuesText() const {
    // Written by hand, as the JSON library's dump(2) would, but into the kept buffer. A key that
    // is not plain ASCII (none the game uses) goes through the library, which checks its UTF-8.
    const bool plain = std::all_of(values_.begin(), values_.end(), [](auto& kv) {
        return std::all_of(kv.first.begin(), kv.first.end(), [](char c) { return c >= 0; });
    });
    if (!plain) {
        nlohmann::json json = nlohmann::json::object();
        for (auto& [k, v] : values_) json[k] = v;
        return text_ = json.dump(2) + "\n";
    }
    text_.clear();
    if (values_.empty()) return text_ = "{}\n";
    text_ += '{';
    // The separator goes before each entry and gains its comma after the first, so the last entry
    // has none after it. The map's key order makes equal values give equal text.
    const char* separator = "\n";
    for (auto& [key, value] : values_) {
        text_ += separator;
        text_ += "  \"";
        for (char c : key) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (c == '\b') text_ += "\\b";
            else if (c == '\f') text_ += "\\f";
            else if (c == '\n') text_ += "\\n";
            else if (c == '\r') text_ += "\\r";
            else if (c == '\t') text_ += "\\t";
            else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                text_ += escaped;
            } else text_ += c;
        }
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room. to_chars writes no terminator, hence the append by range.
        char number[16];
        const auto [end, ec] = std::to_chars(number, number + sizeof number, value);
        text_ += "\": ";
        text_.append(number, end);
        separator = ",\n";
    }
    text_ += "\n}\n";
    return text_;
}

}  // namespace engine
