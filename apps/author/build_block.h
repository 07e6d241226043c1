#pragma once
// Building a block template from a road-map record, for build-block and for other tools.
#include <string>

#include "apps/author/author_host.h"
#include "apps/author/road_map_record.h"

// The design template every shipped block is built from: road, gate, zone and zombie
// containers and the builder with its templates.
inline constexpr const char* kDefaultBlockDesign = "Design/RoadMapBlock";

struct BlockBuildOptions {
    // Resource path of the design template.
    std::string design = kDefaultBlockDesign;
    // Seed of the formations; the record's id when not set.
    bool seedSet = false;
    unsigned long long seed = 0;
    // Name of the block's root object (the output file's name without ".json").
    std::string name;
};

// Clones the design template into `author`'s scene, runs the builder with the record, runs
// frames until the zombie routines it started have finished, keeps each group's formation as
// the group's saved positions (the group recreates its zombies when the block starts in play;
// a zone recreates its own from its saved positions), places the record's zones and sets the
// block's length. Returns the block's root, or nullptr with `error`. `author` needs its director.
engine::SceneObject* buildBlock(AuthorHost& author, const RoadMapRecord& record, const BlockBuildOptions& options,
                                std::string& error);
