#pragma once
// The validator's report: the runs of each level summed up per level, written as report.md and
// results.json, and drawn as PNG charts.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/author/validate_run.h"

// A level of the catalogue with its route (road-map ids) and the runs one bot played on it.
struct LevelRuns {
    int level = 0;
    std::vector<int> route;
    std::vector<RunResult> runs;
};

// Every level one bot played ("idle", "casual", "skilled"), in the same order for each bot.
struct BotLevels {
    std::string bot;
    std::vector<LevelRuns> levels;
};

// The numbers of one level's row of the report.
struct LevelSummary {
    int level = 0;
    int runs = 0, finished = 0;
    double finishRate = 0;               // 0..1
    double meanTime = 0, worstTime = 0;  // to the final gate, finished runs only
    float lowestHp = 0;                  // over every run
    float meanLowestHp = 0;
    float meanFinalHp = 0;               // finished runs only
    float damageBlocks = 0, damageTanks = 0, damageZombies = 0;  // means per run
    std::map<std::string, double> gates;  // mean per run, by kind
    double zombiesMet = 0, zombiesThrown = 0;  // means per run
    int carLevel = 0;                     // highest car level any run reached
    double carLevel1Share = 0, carLevel2Share = 0;  // runs that reached car level 1 (2) or more
    std::vector<std::string> equipment;   // kinds taken in any run
    float worstPass = 0, worstPassShare = 0;  // the most one pass took in any run
    std::string worstPassSource;
};

LevelSummary summarise(const LevelRuns& level);

// A run as JSON; without `series` the hit points by distance are left out (the report's file
// keeps only the numbers of each run).
nlohmann::json runToJson(const RunResult& run, bool series = true);
RunResult runFromJson(const nlohmann::json& j);

// What the report says about how it was made.
struct ReportHeader {
    int seeds = 0;
    std::string command;
    double wallSeconds = 0;
};

// Writes report.md and results.json into `dir` (created when missing); false with a message.
// The report puts the bots side by side, checks the difficulty curve when the casual bot was
// played, then gives each bot's own table.
bool writeReport(const std::string& dir, const ReportHeader& header, const std::vector<BotLevels>& bots,
                 std::string& error);
// Draws hp_by_distance_BOT.png (a small chart per level) for each bot, and finish_rate.png,
// lowest_hp.png and hp_left.png with the bots side by side, into `dir`; false with a message.
bool drawPlots(const std::string& dir, const std::vector<BotLevels>& bots, std::string& error);

// One generated level on the curve chart: its target and the bots' finish rates (0..1; -1 when
// not played).
struct CurvePoint {
    int level = 0;
    double target = 0, casual = -1, skilled = -1;
};
// Draws the casual bot's finish rate per level as bars over the target line and its band, with
// the skilled bot's rate as dots; false with a message.
bool drawCurveChart(const std::string& file, const std::vector<CurvePoint>& points, double band, std::string& error);
