// The persistent store in a browser: the same JSON text as the native file, kept as one IndexedDB
// record (store_web.js loads every record before main() and sends each write at once).
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/untrusted.h"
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
// 0: no record; 1: text of at most maxBytes; 2: longer text; 3: a record that is not text.
EM_JS(int, storeWebKind, (const char* key, int maxBytes), {
    var records = gatecrashStore.records, name = UTF8ToString(key);
    if (!Object.prototype.hasOwnProperty.call(records, name)) return 0;
    var text = records[name];
    if (typeof text !== "string") return 3;
    return text.length > maxBytes || lengthBytesUTF8(text) > maxBytes ? 2 : 1;
});
// Keeps the record under `aside` as it is, whatever it holds, without copying it into the game.
EM_JS(int, storeWebSetAside, (const char* key, const char* aside), {
    return gatecrashStorePut(UTF8ToString(aside), gatecrashStore.records[UTF8ToString(key)]) ? 1 : 0;
});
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
    // The same rules as the file store: a record that cannot be progress (not text, too long
    // or not a store's JSON) is kept aside whole and the game starts empty, with a warning.
    const int kind = storeWebKind(path_.c_str(), int(kMaxStoreFileBytes));
    if (kind == 0) return;
    std::string why;
    if (kind == 1 && readValues(take(storeWebRead(path_.c_str())), why)) return;
    if (kind == 2) why = "more than " + std::to_string(kMaxStoreFileBytes) + " bytes, far more than a store holds";
    if (kind == 3) why = "the record is not text";
    std::string aside;
    for (int i = 1;; ++i) {
        aside = path_ + ".corrupt-" + std::to_string(i);
        if (storeWebKind(aside.c_str(), 0) == 0) break;
    }
    storeWebSetAside(path_.c_str(), aside.c_str());
    log::warn("store: " + path_ + " is corrupt (" + why + "); starting empty, the old record is kept as " + aside);
}

bool Store::save() {
    if (storeWebWrite(path_.c_str(), valuesText().c_str())) return true;
    log::error("store: could not write " + path_ + " to IndexedDB");
    return false;
}

}  // namespace engine
