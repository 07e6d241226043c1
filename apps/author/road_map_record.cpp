#include "apps/author/road_map_record.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"
#include "game/levels/RoadMapData.h"

namespace {

using Json = nlohmann::json;

bool isInt32(const Json& j) {
    if (!j.is_number_integer()) return false;
    const auto v = j.get<long long>();
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Checks the members of one JSON object against the record's shape and reads them.
class Reader {
public:
    Reader(const Json& object, std::string where, std::string& error)
        : j_(object), where_(std::move(where)), error_(error) {}

    bool only(std::initializer_list<const char*> names) {
        for (auto& [key, value] : j_.items()) {
            bool known = false;
            for (const char* n : names) known = known || key == n;
            if (!known) return fail("unknown member \"" + key + "\"");
        }
        return true;
    }
    bool text(const char* name, std::string& out, bool required) {
        if (!j_.contains(name)) return !required || fail("\"" + std::string(name) + "\" is missing");
        if (!j_[name].is_string()) return fail("\"" + std::string(name) + "\" must be a string");
        out = j_[name].get<std::string>();
        return true;
    }
    bool integer(const char* name, int& out, bool required) {
        if (!j_.contains(name)) return !required || fail("\"" + std::string(name) + "\" is missing");
        if (!isInt32(j_[name])) return fail("\"" + std::string(name) + "\" must be a 32-bit integer");
        out = j_[name].get<int>();
        return true;
    }
    bool number(const char* name, float& out) {
        if (!j_.contains(name)) return true;
        if (!j_[name].is_number()) return fail("\"" + std::string(name) + "\" must be a number");
        out = j_[name].get<float>();
        return true;
    }
    bool boolean(const char* name, bool& out) {
        if (!j_.contains(name)) return true;
        if (!j_[name].is_boolean()) return fail("\"" + std::string(name) + "\" must be true or false");
        out = j_[name].get<bool>();
        return true;
    }
    bool vector(const char* name, const std::string& text, engine::Vec3& out) {
        if (RoadMapData::ParseVector(text, out)) return true;
        return fail("\"" + std::string(name) + "\" \"" + text + "\" needs three numbers separated by \",\"");
    }
    bool fail(const std::string& message) {
        error_ = where_ + ": " + message;
        return false;
    }

private:
    const Json& j_;
    std::string where_;
    std::string& error_;
};

bool readItem(const Json& j, const std::string& where, ItemInfo& item, std::string& error) {
    if (!j.is_object()) {
        error = where + ": must be an object";
        return false;
    }
    Reader r(j, where, error);
    engine::Vec3 v;
    if (!r.only({"name", "position", "value", "showGateModel", "zombiePosition", "zombieDamage"}) ||
        !r.text("name", item.name, true) || !r.text("position", item.position, true) ||
        !r.integer("value", item.value, false) || !r.boolean("showGateModel", item.showGateModel) ||
        !r.text("zombiePosition", item.zombiePosition, false) || !r.number("zombieDamage", item.zombieDamage))
        return false;
    if (!r.vector("position", item.position, v)) return false;
    if (item.name == "ZombieGroup") {
        if (!r.vector("zombiePosition", item.zombiePosition, v)) return false;
        if (item.value < 0) return r.fail("a zombie count cannot be negative (" + std::to_string(item.value) + ")");
    }
    return true;
}

bool readZone(const Json& j, const std::string& where, ZoneInfo& zone, std::string& error) {
    if (!j.is_object()) {
        error = where + ": must be an object";
        return false;
    }
    Reader r(j, where, error);
    std::string position, size;
    if (!r.only({"tag", "position", "size"}) || !r.text("tag", zone.tag, true) || !r.text("position", position, true) ||
        !r.text("size", size, true) || !r.vector("position", position, zone.position) ||
        !r.vector("size", size, zone.size))
        return false;
    if (zone.tag != "SlowZone" && zone.tag != "WarningZone")
        return r.fail("\"tag\" must be \"SlowZone\" or \"WarningZone\", not \"" + zone.tag + "\"");
    if (zone.size.x <= 0 || zone.size.y <= 0 || zone.size.z <= 0)
        return r.fail("every part of \"size\" must be above 0");
    return true;
}

std::string entryName(size_t i, const ItemInfo& item) {
    return "data[" + std::to_string(i) + "] (\"" + item.name + "\")";
}

}  // namespace

bool parseRoadMapRecord(const std::string& text, const std::string& file, RoadMapRecord& out, std::string& error) {
    out = RoadMapRecord{};
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = file + ": not JSON";
        return false;
    }
    if (!root.is_object()) {
        error = file + ": a road-map record must be a JSON object";
        return false;
    }
    Reader top(root, file, error);
    if (!top.only({"id", "seed", "roadInfo", "data", "zones"}) || !top.integer("id", out.info.id, false)) return false;
    if (root.contains("seed")) {
        if (!root["seed"].is_number_unsigned()) return top.fail("\"seed\" must be a whole number of 0 or more");
        out.seedSet = true;
        out.seed = root["seed"].get<unsigned long long>();
    }
    if (!root.contains("roadInfo") || !root["roadInfo"].is_object()) return top.fail("\"roadInfo\" must be an object");
    Reader road(root["roadInfo"], file + ": roadInfo", error);
    if (!road.only({"name", "amount"}) || !road.text("name", out.info.roadInfo.name, false) ||
        !road.integer("amount", out.info.roadInfo.amount, true))
        return false;
    if (out.info.roadInfo.amount < 0)
        return road.fail("\"amount\" cannot be negative (" + std::to_string(out.info.roadInfo.amount) + ")");
    if (!root.contains("data") || !root["data"].is_array()) return top.fail("\"data\" must be an array");
    const Json& data = root["data"];
    int finalGate = -1;
    for (size_t i = 0; i < data.size(); ++i) {
        ItemInfo item;
        if (!readItem(data[i], file + ": data[" + std::to_string(i) + "]", item, error)) return false;
        const bool zombie = item.name.find("Zombie") != std::string::npos;
        if (zombie && item.name != "ZombieGroup" && item.name != "ZombieZone")
            out.warnings.push_back(file + ": " + entryName(i, item) +
                                   " is neither \"ZombieGroup\" nor \"ZombieZone\"; it places nothing");
        if (!zombie && item.name.find("FinalGate") != std::string::npos) {
            if (finalGate < 0) finalGate = int(i);
        } else if (!zombie && finalGate >= 0) {
            error = file + ": " + entryName(size_t(finalGate), out.info.data[size_t(finalGate)]) +
                    " comes before the gate " + entryName(i, item) + "; the final gate must follow every gate";
            return false;
        }
        out.info.data.push_back(std::move(item));
    }
    if (root.contains("zones")) {
        if (!root["zones"].is_array()) return top.fail("\"zones\" must be an array");
        for (size_t i = 0; i < root["zones"].size(); ++i) {
            ZoneInfo zone;
            if (!readZone(root["zones"][i], file + ": zones[" + std::to_string(i) + "]", zone, error)) return false;
            out.zones.push_back(zone);
        }
    }
    return true;
}

bool readRoadMapRecord(const std::string& file, RoadMapRecord& out, std::string& error) {
    std::string text, why;
    if (!engine::readFileCapped(file, engine::kMaxTextFileBytes, text, why)) {
        error = file + ": cannot be read";
        return false;
    }
    return parseRoadMapRecord(text, file, out, error);
}
