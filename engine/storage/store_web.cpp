// The persistent store in a browser: the same JSON text as the native file, kept as one IndexedDB
// record (store_web.js loads every record before main() and sends each write at once).
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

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
// Tells a missing record from an empty one: an empty string is still a string and counts as
// present.
EM_JS(int, storeWebHas, (const char* key), { return typeof gatecrashStore.records[UTF8ToString(key)] === "string"; });
EM_JS(int, storeWebWrite, (const char* key, const char* text), {
    return gatecrashStorePut(UTF8ToString(key), UTF8ToString(text)) ? 1 : 0;
});
// Gives an empty string, not null, when the database is open; the caller frees the buffer either
// way.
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
// Takes over a buffer the JavaScript side got from _malloc and frees it once copied. Null, which
// storeWebRead() returns for a missing record, becomes an empty string.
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
    // Without this test a missing record would read as empty text, fail to parse and be treated as
    // corrupt on a first visit.
    if (!storeWebHas(path_.c_str())) return;
    std::string parseError;
    if (!readValues(take(storeWebRead(path_.c_str())), parseError)) {
        std::string aside;
        for (int i = 1;; ++i) {
            aside = path_ + ".corrupt-" + std::to_string(i);
            if (!storeWebHas(aside.c_str())) break;
        }
        // The record is copied, not moved, so the old text also stays under path_ until the next
        // save() replaces it.
        storeWebWrite(aside.c_str(), take(storeWebRead(path_.c_str())).c_str());
        log::warn("store: " + path_ + " is corrupt; starting empty, the old record is kept as " + aside);
    }
}

bool Store::save() {
    if (storeWebWrite(path_.c_str(), valuesText().c_str())) return true;
    log::error("store: could not write " + path_ + " to IndexedDB");
    return false;
}

}  // namespace engine
