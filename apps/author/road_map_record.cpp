/*
 * Turns the text of a road-map record into a RoadMapRecord, stopping at the first thing it refuses
 * with a message that says where it is. The parser goes through the top object, roadInfo, data and
 * zones in that order, and hands each object to a Reader that checks member names, types and
 * ranges. The Readers share the caller's error string by reference, so a check that fails deep
 * inside an entry fills the message the caller sees. Rules that span several entries, on the order
 * of gates and zombies, are kept by the data loop, which also collects the warnings.
 */
#include "apps/author/road_map_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"
#include "game/foundation/utils.h"
#include "game/levels/RoadMapData.h"
#include "game/levels/RoadMapLimits.h"

namespace {

using Json = nlohmann::json;

namespace limits = RoadMapLimits;

// A number written as 3.0 is a floating-point value to the JSON library and is refused. The value
// is read as 64 bits so that 3000000000 is compared with the limits before it could be cut to an
// int.
bool isInt32(const Json& j) {
    if (!j.is_number_integer()) return false;
    const auto v = j.get<long long>();
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Gives a short form with up to six significant digits for messages: 0.5 stays 0.5, and 1000000
// becomes 1e+06.
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The enum's entry with value 0 doesn't count as an item, so a gate with that name gets the same
// warning as an unknown one.
bool isGateName(const std::string& name) {
    for (const auto& [value, text] : engine::EnumNames<Korvath::Vehicle::Utils::ObjectType>::names())
        if (value != 0 && name == text) return true;
    return false;
}

// Checks the members of one JSON object against the record's shape and reads them.
class Reader {
public:
    // The object and the error string are held by reference and must outlive the Reader; the place
    // name is its own copy.
    Reader(const Json& object, std::string where, std::string& error)
        : j_(object), where_(std::move(where)), error_(error) {}

    // Without this check a misspelt optional member would be ignored and its default used without
    // a word.
    bool only(std::initializer_list<const char*> names) {
        for (auto& [key, value] : j_.items()) {
            bool known = false;
            for (const char* n : names) known = known || key == n;
            if (!known) return fail("unknown member \"" + key + "\"");
        }
        return true;
    }
    bool text(const char* name, std::string& out, bool required) {
        // A missing optional member succeeds and leaves out as it was, so the caller's default
        // stands. fail() returns false, which lets one expression cover both cases.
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
    // A number in [lo, hi], checked before it is narrowed to a float.
    bool number(const char* name, float& out, float lo, float hi) {
        if (!j_.contains(name)) return true;
        if (!j_[name].is_number()) return fail("\"" + std::string(name) + "\" must be a number");
        const double v = j_[name].get<double>();
        // Written as a negated range so that NaN, for which both comparisons are false, would be
        // refused too. Both ends of the range are allowed.
        if (!(v >= lo && v <= hi))
            return fail("\"" + std::string(name) + "\" " + numberText(v) + " is outside " + numberText(lo) + ".." +
                        numberText(hi));
        out = float(v);
        return true;
    }
    bool within(const char* name, long long v, long long lo, long long hi) {
        if (v >= lo && v <= hi) return true;
        return fail("\"" + std::string(name) + "\" " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                    std::to_string(hi));
    }
    bool boolean(const char* name, bool& out) {
        if (!j_.contains(name)) return true;
        if (!j_[name].is_boolean()) return fail("\"" + std::string(name) + "\" must be true or false");
        out = j_[name].get<bool>();
        return true;
    }
    // Exactly three numbers (the builder reads the first three and would drop the rest), each
    // within `limit` of 0.
    bool vector(const char* name, const std::string& text, engine::Vec3& out, float limit = limits::kMaxCoordinate) {
        const std::string quoted = "\"" + std::string(name) + "\" \"" + engine::shortText(text, 60) + "\"";
        // The commas are counted first: "1,2,3,4" has three and is refused here, though its first
        // three numbers could be read.
        if (std::count(text.begin(), text.end(), ',') != 2 || !RoadMapData::ParseVector(text, out))
            return fail(quoted + " needs three numbers separated by \",\"");
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(out[axis]) > limit)
                return fail(quoted + ": " + numberText(out[axis]) + " is outside -" + numberText(limit) + ".." +
                            numberText(limit));
        return true;
    }
    // Returns false in every case, so a check can report and leave with one return statement.
    bool fail(const std::string& message) {
        error_ = where_ + ": " + message;
        return false;
    }

private:
    const Json& j_;
    std::string where_;
    std::string& error_;
};

// Reads one entry of data in two steps: first the shape that all entries share, then the ranges,
// which depend on the name. The || chain stops at the first failed check, so error keeps that
// check's message.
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
        !r.text("zombiePosition", item.zombiePosition, false) ||
        !r.number("zombieDamage", item.zombieDamage, 0.f, limits::kMaxZombieDamage))
        return false;
    // The item keeps its position as text; v just receives the parsed numbers so that they can be
    // checked.
    if (!r.vector("position", item.position, v)) return false;
    if (item.name == "ZombieGroup") {
        // zombiePosition is parsed for a ZombieGroup alone. Under another name it has to be a
        // string if present, but its contents are not looked at.
        if (!r.vector("zombiePosition", item.zombiePosition, v)) return false;
        // The range check below would refuse a negative count as well; this test comes first to
        // give a clearer message.
        if (item.value < 0) return r.fail("a zombie count cannot be negative (" + std::to_string(item.value) + ")");
        return r.within("value", item.value, 0, limits::kMaxGroupZombies);
    }
    // Other names, ZombieZone among them, get a range that is symmetric around 0, so a negative
    // value is accepted here.
    return r.within("value", item.value, -limits::kMaxGateValue, limits::kMaxGateValue);
}

bool readZone(const Json& j, const std::string& where, ZoneInfo& zone, std::string& error) {
    if (!j.is_object()) {
        error = where + ": must be an object";
        return false;
    }
    Reader r(j, where, error);
    std::string position, size;
    // Unlike an item, a zone stores its vectors parsed, so the texts are local. The size has a
    // limit of its own in place of the one for coordinates.
    if (!r.only({"tag", "position", "size"}) || !r.text("tag", zone.tag, true) || !r.text("position", position, true) ||
        !r.text("size", size, true) || !r.vector("position", position, zone.position) ||
        !r.vector("size", size, zone.size, limits::kMaxZoneSize))
        return false;
    if (zone.tag != "SlowZone" && zone.tag != "WarningZone")
        return r.fail("\"tag\" must be \"SlowZone\" or \"WarningZone\", not \"" + zone.tag + "\"");
    // The vector check allows negative numbers down to minus the limit, so a size of "4,0,10" gets
    // past it and is refused here.
    if (zone.size.x <= 0 || zone.size.y <= 0 || zone.size.z <= 0)
        return r.fail("every part of \"size\" must be above 0");
    return true;
}

// Names an entry by index and name for messages, such as data[3] ("Fuel").
std::string entryName(size_t i, const ItemInfo& item) {
    return "data[" + std::to_string(i) + "] (\"" + item.name + "\")";
}

}  // namespace

bool parseRoadMapRecord(const std::string& text, const std::string& file, RoadMapRecord& out, std::string& error) {
    // Clears what an earlier call left in out. After a refusal out may hold the part read so far,
    // so it is of use just when the result is true.
    out = RoadMapRecord{};
    std::string why;
    const Json root = engine::parseJsonText(text, why);
    if (root.is_discarded()) {
        error = file + ": not JSON (" + why + ")";
        return false;
    }
    if (!root.is_object()) {
        error = file + ": a road-map record must be a JSON object";
        return false;
    }
    Reader top(root, file, error);
    if (!top.only({"id", "seed", "roadInfo", "data", "zones"}) || !top.integer("id", out.info.id, false)) return false;
    // The seed is read without a Reader method because it needs the full unsigned 64-bit range.
    // seedSet tells a seed of 0 from no seed at all.
    if (root.contains("seed")) {
        if (!root["seed"].is_number_unsigned()) return top.fail("\"seed\" must be a whole number of 0 or more");
        out.seedSet = true;
        out.seed = root["seed"].get<unsigned long long>();
    }
    if (!root.contains("roadInfo") || !root["roadInfo"].is_object()) return top.fail("\"roadInfo\" must be an object");
    Reader road(root["roadInfo"], file + ": roadInfo", error);
    // The road's name may be left out, but the amount of pieces must be given.
    if (!road.only({"name", "amount"}) || !road.text("name", out.info.roadInfo.name, false) ||
        !road.integer("amount", out.info.roadInfo.amount, true))
        return false;
    if (out.info.roadInfo.amount < 0)
        return road.fail("\"amount\" cannot be negative (" + std::to_string(out.info.roadInfo.amount) + ")");
    if (!road.within("amount", out.info.roadInfo.amount, 0, limits::kMaxPieces)) return false;
    if (!root.contains("data") || !root["data"].is_array()) return top.fail("\"data\" must be an array");
    const Json& data = root["data"];
    // Checked before the loop, so an oversized array is refused without reading its entries.
    if (data.size() > size_t(limits::kMaxEntries))
        return top.fail("\"data\" has " + std::to_string(data.size()) + " entries, more than " +
                        std::to_string(limits::kMaxEntries));
    // Indices of the first final gate and of the first zombie entry that places nothing; -1 means
    // none so far. They also index out.info.data, because each accepted entry is appended there in
    // the order of the file.
    int finalGate = -1, strayZombie = -1;
    for (size_t i = 0; i < data.size(); ++i) {
        ItemInfo item;
        if (!readItem(data[i], file + ": data[" + std::to_string(i) + "]", item, error)) return false;
        // Matches the word anywhere in the name, so "ZombieHorde" counts as a zombie entry
        // although it places nothing.
        const bool zombie = item.name.find("Zombie") != std::string::npos;
        const bool placesZombies = item.name == "ZombieGroup" || item.name == "ZombieZone";
        // The builder matches zombie entries to placements by their running count, so a later
        // group or zone after one that placed nothing would find no placement of its own.
        if (placesZombies && strayZombie >= 0) {
            error = file + ": " + entryName(size_t(strayZombie), out.info.data[size_t(strayZombie)]) +
                    " places nothing, so the zombie entry " + entryName(i, item) +
                    " after it would find no placement; remove or rename it";
            return false;
        }
        // The stray entry alone is just a warning. With Fuel, ZombieHorde, ZombieGroup the index
        // becomes 1 at the second entry, and the third is then refused by the test above.
        if (zombie && !placesZombies) {
            if (strayZombie < 0) strayZombie = int(i);
            out.warnings.push_back(file + ": " + entryName(i, item) +
                                   " is neither \"ZombieGroup\" nor \"ZombieZone\"; it places nothing");
        }
        if (!zombie && item.name.find("FinalGate") == std::string::npos && !isGateName(item.name))
            out.warnings.push_back(file + ": " + entryName(i, item) +
                                   " names no item (Fuel, HugeFuel, Gear, Block, HeadAmour, Saw, GrenateLauncher, "
                                   "FrontSaw, CombatDrone); it places an empty gate");
        // A final gate is also known by part of its name, and a second one is accepted. FinalGate
        // followed by ZombieGroup passes, since zombie entries may come later, while FinalGate
        // followed by Fuel is refused.
        if (!zombie && item.name.find("FinalGate") != std::string::npos) {
            if (finalGate < 0) finalGate = int(i);
        } else if (!zombie && finalGate >= 0) {
            error = file + ": " + entryName(size_t(finalGate), out.info.data[size_t(finalGate)]) +
                    " comes before the gate " + entryName(i, item) + "; the final gate must follow every gate";
            return false;
        }
        // Comes last because the move empties item, whose name the checks and messages above still
        // need.
        out.info.data.push_back(std::move(item));
    }
    // Zones are optional, and a record without them leaves the list empty.
    if (root.contains("zones")) {
        if (!root["zones"].is_array()) return top.fail("\"zones\" must be an array");
        if (root["zones"].size() > size_t(limits::kMaxZones))
            return top.fail("\"zones\" has " + std::to_string(root["zones"].size()) + " entries, more than " +
                            std::to_string(limits::kMaxZones));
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
    // The size cap applies before parsing, and the reader's own message is passed on as it is.
    if (!engine::readFileCapped(file, engine::kMaxTextFileBytes, text, why)) {
        error = why;
        return false;
    }
    return parseRoadMapRecord(text, file, out, error);
}
