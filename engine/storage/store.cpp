/*
 * Keeps the store's integers in one file, read once when the store is made and rewritten whole by
 * each save. The constructor sorts what it finds into three cases: nothing there or good text,
 * which is simply used; bad text, which is renamed aside; and a file that can be neither read nor
 * moved. The last case sets a flag that makes save() refuse for the life of the object.
 */
#include "engine/storage/store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "engine/core/file_write.h"
#include "engine/core/untrusted.h"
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
    // symlink_status looks at the link itself, so a dangling link still counts as something saved.
    if (!fs::exists(fs::symlink_status(path_, ec))) return;  // nothing saved yet
    std::string text, error;
    const bool oversized = fs::is_regular_file(path_, ec) && fs::file_size(path_, ec) > kMaxStoreFileBytes;
    if (oversized) {
        // The text stays empty, which is not JSON, so an oversized file goes down the corrupt path
        // below.
        error = std::to_string(fs::file_size(path_, ec)) + " bytes, far more than a store holds";
    } else if (!readFileCapped(path_, kMaxStoreFileBytes, text, error)) {
        // There is saved progress we cannot see: keep it whole rather than overwrite it.
        unreadable_ = true;
        log::error("store: " + error + "; progress will not be saved during this run");
        return;
    }
    std::string parseError;
    if (!readValues(text, parseError)) {
        std::string aside;
        // Takes the first free number, since rename would replace an older kept file: with
        // .corrupt-1 present this one becomes .corrupt-2.
        for (int i = 1;; ++i) {
            aside = path_ + ".corrupt-" + std::to_string(i);
            if (!fs::exists(fs::symlink_status(aside, ec))) break;
        }
        fs::rename(path_, aside, ec);
        if (ec) {
            unreadable_ = true;
            log::error("store: " + path_ + " is corrupt and cannot be set aside (" + ec.message() +
                       "); progress will not be saved during this run");
            return;
        }
        log::warn("store: " + path_ + " is corrupt (" + (error.empty() ? parseError : error) +
                  "); starting empty, the old file is kept as " + aside);
    }
}

bool Store::save() {
    if (unreadable_) {
        log::error("store: not writing " + path_ + ": it exists but could not be read at start");
        return false;
    }
    std::string error;
    if (writeFileAtomically(path_, valuesText(), error)) return true;
    log::error("store: " + error);
    return false;
}

}  // namespace engine
