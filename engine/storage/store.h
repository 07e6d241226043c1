#pragma once
// The persistent key-value store of integers: one JSON file, store.json, in the data directory.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Store {
public:
    // Opens the store in `dataDir` (created when missing). A missing file reads as empty; a corrupt
    // (or oversized) one reads as empty, is logged and kept aside as store.json.corrupt-N, and is
    // never overwritten in place. One that exists but cannot be read (permissions) reads as empty,
    // is logged, and is not written during the life of this store.
    explicit Store(std::string dataDir);

    // The value under `key`, or `fallback` when absent.
    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    bool has(std::string_view key) const;
    // Sets the value and writes the file at once, atomically (temporary file, flush, rename), so
    // an interrupted write leaves the previous file whole. Returns false (and logs) when the
    // write failed (with the system's reason) or the file could not be read at start; the value
    // stays in memory. The temporary file never follows a link nor reuses an existing file.
    bool setInt(std::string_view key, int32_t value);
    void remove(std::string_view key);
    // Every key and value, for recording what a run started from.
    const std::map<std::string, int32_t>& values() const { return values_; }

    // How many writes were asked of the store so far (each one costs a file write).
    int writeCount() const { return writes_; }

    const std::string& path() const { return path_; }
    // The XDG data home for the game: $XDG_DATA_HOME/gatecrash or ~/.local/share/gatecrash.
    static std::string defaultDataDir();

private:
    bool save();
    // Fills the values from a store's text; false, with no values, when the text is not an object
    // of 32-bit integers (`parseError` says why when it is not JSON at all).
    bool readValues(std::string_view text, std::string& parseError);
    // The text both backends keep: the values as a JSON object, made in a buffer kept between
    // writes (progress is saved during play, where a frame should not allocate).
    const std::string& valuesText() const;
    // `key` in a buffer kept between calls, for looking it up in values_ without a new string.
    const std::string& keyText(std::string_view key) const;
    std::string dir_;
    std::string path_;
    using Values = std::map<std::string, int32_t>;
    // Entries made ahead, with room for a key of 32 characters, for keys saved for the first time
    // during play (the first win saves the purse).
    static std::vector<Values::node_type> spareEntries();
    static std::string withRoom(size_t bytes);
    Values values_;
    std::vector<Values::node_type> spare_ = spareEntries();
    mutable std::string key_ = withRoom(64), text_ = withRoom(1024);
    bool unreadable_ = false;
    int writes_ = 0;
};

}  // namespace engine
