#pragma once
// The page's query (?seed=3&autoplay=1&trace=1&level=2) as the game's options. A bad value is
// refused with a message and left at its default, so the page always starts.
#include <optional>
#include <string>
#include <vector>

#include "apps/gatecrash/options.h"

struct PageParameters {
    AppOptions options;
    std::optional<int> level;           // start at this level: the saved counter is set to it
    std::vector<std::string> problems;  // one line per refused parameter, for the page and console
};

// Parses a query string, with or without its leading '?'. Names it does not know are ignored
// (links shared from elsewhere carry their own), flags take 1, 0, true, false or no value.
PageParameters parsePageParameters(const std::string& query);

// The highest level the page accepts: far past the catalogue, which repeats.
constexpr int kMaxPageLevel = 100000;
