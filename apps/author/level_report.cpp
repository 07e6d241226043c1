/*
 * Condenses raw bot runs into per-level figures and writes them out as report.md and results.json.
 * writeReport drives the output: it takes the level list and the routes from the first bot and
 * looks up the other bots' levels by the same index, so the bots must hold the same levels in the
 * same order. Its sections call summarise on the raw runs again instead of sharing stored results,
 * which keeps table, checks and JSON on the same arithmetic. runToJson and runFromJson form a pair
 * for single runs, so a key renamed in one must be renamed in the other.
 */
#include "apps/author/level_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/file_write.h"

namespace {

// The columns of gate kinds, in the order of the item table.
const char* const kKinds[] = {"Fuel", "HugeFuel", "Gear", "Block", "HeadAmour", "Saw", "GrenateLauncher", "FrontSaw", "CombatDrone"};
// Short names for the report's gate column.
const char* const kKindShort[] = {"fuel", "tank", "gear", "block", "armour", "saw", "launcher", "front saw", "drone"};

// Rounds for display only: fixed(12.34, 1) gives "12.3". snprintf stops at the buffer's size, so a
// huge value is cut off rather than written past buf.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The separator goes before each element but the first, so {3, 7} with ", " gives "3, 7" and an
// empty vector gives an empty string.
std::string join(const std::vector<int>& v, const char* sep) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + std::to_string(v[i]);
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return engine::writeFileAtomically(path.string(), text, error);
}

}  // namespace

// Works in two passes over the same fields: the loop adds totals into the summary, then the lines
// after it divide them by the run count. A level without runs returns early with just its number
// and a run count of 0, which protects both front() and the divisions.
LevelSummary summarise(const LevelRuns& level) {
    LevelSummary s;
    s.level = level.level;
    s.runs = int(level.runs.size());
    if (level.runs.empty()) return s;
    // The minimum starts from a real run, because a starting value of 0 would beat every positive
    // reading.
    s.lowestHp = level.runs.front().lowestHp;
    double timeSum = 0, finalSum = 0;
    int reached1 = 0, reached2 = 0;
    for (const RunResult& r : level.runs) {
        s.lowestHp = std::min(s.lowestHp, r.lowestHp);
        s.meanLowestHp += r.lowestHp;
        s.damageBlocks += r.damageBlocks;
        s.damageTanks += r.damageTanks;
        s.damageZombies += r.damageZombies;
        for (const auto& [kind, n] : r.gates) s.gates[kind] += n;
        s.zombiesMet += r.zombiesMet;
        s.zombiesThrown += r.zombiesThrown;
        s.carLevel = std::max(s.carLevel, r.carLevel);
        // Each comparison adds 0 or 1, and a run at level 2 counts in both totals. Runs ending at
        // levels 0, 1, 2 and 2 give shares of 3/4 and 2/4.
        reached1 += r.carLevel >= 1;
        reached2 += r.carLevel >= 2;
        for (const std::string& e : r.equipment)
            if (std::find(s.equipment.begin(), s.equipment.end(), e) == s.equipment.end()) s.equipment.push_back(e);
        // The worst pass is picked by share of maximum hit points, not by hit points: 20 HP at a
        // share of 0.4 beats 30 HP at 0.3. The three fields move together so that they describe
        // the same pass, and on a tie the earlier run stays.
        if (r.worstPassShare > s.worstPassShare)
            s.worstPass = r.worstPass, s.worstPassShare = r.worstPassShare, s.worstPassSource = r.worstPassSource;
        // Everything above counts all runs; the times and the final hit points below count
        // finished runs alone, so a lost run cannot pull those means down.
        if (!r.finished) continue;
        ++s.finished;
        timeSum += r.endTime;
        s.worstTime = std::max(s.worstTime, r.endTime);
        finalSum += r.finalHp;
    }
    const float n = float(s.runs);
    s.finishRate = double(s.finished) / n;
    // These two means divide by the finished runs, not by n, and fall back to 0 when there are
    // none. The tables test s.finished and print "-" in that case.
    s.meanTime = s.finished ? timeSum / s.finished : 0;
    s.meanFinalHp = s.finished ? float(finalSum / s.finished) : 0.f;
    s.meanLowestHp /= n;
    s.damageBlocks /= n;
    s.damageTanks /= n;
    s.damageZombies /= n;
    // The divisor is all runs, so a run that took no gate of a kind counts as zero in that kind's
    // mean.
    for (auto& [kind, v] : s.gates) v /= n;
    s.zombiesMet /= n;
    s.zombiesThrown /= n;
    s.carLevel1Share = reached1 / double(n);
    s.carLevel2Share = reached2 / double(n);
    return s;
}

// The end time is rounded to thousandths and the end position to tenths (12.34567 s becomes
// 12.346), so a run read back by runFromJson may differ slightly from the one written. `series`
// decides whether the long hit point curve is included.
nlohmann::json runToJson(const RunResult& r, bool series) {
    nlohmann::json j = {{"level", r.level},
            {"seed", r.seed},
            {"finished", r.finished},
            {"end", r.end},
            {"endTime", std::round(r.endTime * 1000) / 1000},
            {"endZ", std::round(r.endZ * 10) / 10},
            {"lowestHp", r.lowestHp},
            {"finalHp", r.finalHp},
            {"damage", {{"blocks", r.damageBlocks}, {"tanks", r.damageTanks}, {"zombies", r.damageZombies}}},
            {"gates", r.gates},
            {"zombiesMet", r.zombiesMet},
            {"zombiesThrown", r.zombiesThrown},
            {"carLevel", r.carLevel},
            {"equipment", r.equipment},
            {"worstPass", {{"hp", r.worstPass}, {"share", std::round(r.worstPassShare * 1000) / 1000}, {"source", r.worstPassSource}}},
            {"errors", r.errors}};
    if (series) {
        // Made an array explicitly: a default json value is null, and an empty curve would be
        // written as null instead of [].
        nlohmann::json hp = nlohmann::json::array();
        for (const auto& [z, h] : r.hpByDistance) hp.push_back({std::round(z * 10) / 10, std::round(h * 10) / 10});
        j["hpByDistance"] = hp;
    }
    return j;
}

// Tolerant of absent keys, which take the default given here, but not of wrong types: a key that
// holds another type makes the json library throw, as does a j that is not an object.
RunResult runFromJson(const nlohmann::json& j) {
    RunResult r;
    r.level = j.value("level", 0);
    // The default's type is also the type that is read, so a plain 0 here would fetch the seed as
    // int and lose its high bits.
    r.seed = j.value("seed", uint64_t(0));
    r.finished = j.value("finished", false);
    r.end = j.value("end", std::string());
    r.endTime = j.value("endTime", 0.0);
    r.endZ = j.value("endZ", 0.f);
    r.lowestHp = j.value("lowestHp", 0.f);
    r.finalHp = j.value("finalHp", 0.f);
    // The check has to come first, since operator[] on a const json object requires the key to
    // exist.
    if (j.contains("damage")) {
        r.damageBlocks = j["damage"].value("blocks", 0.f);
        r.damageTanks = j["damage"].value("tanks", 0.f);
        r.damageZombies = j["damage"].value("zombies", 0.f);
    }
    r.gates = j.value("gates", std::map<std::string, int>());
    r.zombiesMet = j.value("zombiesMet", 0);
    r.zombiesThrown = j.value("zombiesThrown", 0);
    r.carLevel = j.value("carLevel", 0);
    r.equipment = j.value("equipment", std::vector<std::string>());
    if (j.contains("worstPass")) {
        r.worstPass = j["worstPass"].value("hp", 0.f);
        r.worstPassShare = j["worstPass"].value("share", 0.f);
        r.worstPassSource = j["worstPass"].value("source", std::string());
    }
    // Present only when the run was written with `series` on; otherwise the curve stays empty.
    // Each point must be an array of at least two numbers, distance first and then hit points.
    if (j.contains("hpByDistance"))
        for (const auto& p : j["hpByDistance"]) r.hpByDistance.emplace_back(p[0].get<float>(), p[1].get<float>());
    r.errors = j.value("errors", std::vector<std::string>());
    return r;
}

namespace {

// Returns a pointer into `bots`, valid as long as that vector is left alone, or null when no bot
// of that name was played.
const BotLevels* findBot(const std::vector<BotLevels>& bots, const std::string& name) {
    for (const BotLevels& b : bots)
        if (b.bot == name) return &b;
    return nullptr;
}

// Completes a sentence begun by the caller: "missed by none", "missed by level 3" or "missed by
// levels 3, 7".
std::string levelList(const std::vector<int>& levels) {
    return levels.empty() ? "missed by none" : "missed by level" + std::string(levels.size() > 1 ? "s " : " ") + join(levels, ", ");
}

// Mean time to the final gate over the finished runs of every bot on level index i.
double drivingTime(const std::vector<BotLevels>& bots, size_t i) {
    // Pools the runs instead of averaging the bots' means, so a bot that finishes more often
    // weighs more: 20 s and 20 s from one bot and 40 s from another give 26.7, not 30. The result
    // is 0 when nobody finished.
    double sum = 0;
    int n = 0;
    for (const BotLevels& b : bots)
        for (const RunResult& r : b.levels[i].runs)
            if (r.finished) sum += r.endTime, ++n;
    return n ? sum / n : 0;
}

// A share of 0.25 with 30 hit points reads as 30 HP, the source, then (25 %).
std::string passText(const LevelSummary& s) {
    if (s.worstPassSource.empty()) return "-";
    return fixed(s.worstPass, 0) + " HP, " + s.worstPassSource + " (" + fixed(100 * s.worstPassShare, 0) + " %)";
}

// The figures the levels are tuned to; each line names the levels that miss it.
void writeCurveChecks(std::ostringstream& md, const std::vector<BotLevels>& bots) {
    // Each group of checks is written only if its bot was played. The driving time check at the
    // end needs no particular bot, but bots.front() needs a non-empty list, which writeReport
    // ensures.
    const BotLevels* casual = findBot(bots, "casual");
    const BotLevels* idle = findBot(bots, "idle");
    const BotLevels* skilled = findBot(bots, "skilled");
    md << "\n## Against the curve\n\n";
    const std::vector<LevelRuns>& levels = bots.front().levels;
    if (casual) {
        std::vector<int> early, steps, last, passes;
        for (size_t i = 0; i < casual->levels.size(); ++i) {
            const LevelSummary s = summarise(casual->levels[i]);
            // The limit itself passes: 19 finishes in 20 runs is 95 % and is not listed, 18 is.
            if (s.level <= 5 && s.finishRate < 0.95) early.push_back(s.level);
            if (s.level == 30 && (s.finishRate < 0.4 || s.finishRate > 0.6)) last.push_back(s.level);
            if (s.level <= 10 && s.worstPassShare > 0.5f) passes.push_back(s.level);
            // Compares with the previous entry in the list, and a jump up counts like a fall. The
            // small tolerance lets a step of exactly 15 points pass: 0.80 - 0.65 comes out
            // slightly above 0.15 in floating point.
            if (i > 0 && std::fabs(s.finishRate - summarise(casual->levels[i - 1]).finishRate) > 0.15 + 1e-9)
                steps.push_back(s.level);
        }
        md << "- Casual finish rate at least 95 % on levels 1 to 5: " << levelList(early) << ".\n"
           << "- Casual finish rate within 15 points of the level before: " << levelList(steps) << ".\n"
           << "- Casual finish rate 40 to 60 % at level 30: " << levelList(last) << ".\n"
           << "- Levels 1 to 10: no single pass takes the casual bot more than half its maximum hit points: "
           << levelList(passes) << ".\n";
    }
    if (idle) {
        std::vector<int> won;
        // A single win is enough to list a level here.
        for (const LevelRuns& l : idle->levels)
            if (l.level >= 2 && summarise(l).finished > 0) won.push_back(l.level);
        md << "- The idle bot finishes no run from level 2 on: " << levelList(won) << ".\n";
    }
    if (skilled) {
        std::vector<int> low;
        for (const LevelRuns& l : skilled->levels)
            if (summarise(l).finishRate < 0.9) low.push_back(l.level);
        md << "- Skilled finish rate at least 90 %: " << levelList(low) << ".\n";
    }
    std::vector<int> shortLong;
    for (size_t i = 0; i < levels.size(); ++i) {
        const double t = drivingTime(bots, i);
        const int level = levels[i].level;
        // Levels 6 to 9 belong to neither band and are not checked. A level that nobody finished
        // has a time of 0 and is therefore listed if it falls in a band.
        if (level <= 5 && (t < 20 || t > 30)) shortLong.push_back(level);
        if (level >= 10 && (t < 30 || t > 50)) shortLong.push_back(level);
    }
    md << "- Driving time 20 to 30 s on levels 1 to 5, 30 to 50 s from level 10 on: " << levelList(shortLong) << ".\n";
}

// One bot's table and the runs worth a look: those it lost, or for the idle bot (which should
// lose) those it won.
void writeBotSection(std::ostringstream& md, const BotLevels& bot) {
    // sums[i] belongs to levels[i]; the table, the totals and the run list below all rely on the
    // two staying parallel.
    const std::vector<LevelRuns>& levels = bot.levels;
    std::vector<LevelSummary> sums;
    for (const LevelRuns& l : levels) sums.push_back(summarise(l));
    md << "\n## The " << bot.bot << " bot\n\n"
       << "| Level | Route | Finish | Time mean / worst | Lowest HP | Final HP | Worst pass | Damage blocks / tanks / zombies "
          "| Gates taken | Zombies met / thrown | Car level (runs at 1+, 2) | Equipment |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelSummary& s = sums[i];
        std::string gates;
        // Walks kKinds rather than the map, so gates appear in item table order instead of
        // alphabetically. A kind missing from kKinds is not shown, and kKindShort must keep the
        // same order and length.
        for (size_t k = 0; k < std::size(kKinds); ++k) {
            auto it = s.gates.find(kKinds[k]);
            if (it == s.gates.end() || it->second <= 0) continue;
            gates += (gates.empty() ? "" : ", ") + fixed(it->second, 1) + " " + kKindShort[k];
        }
        std::string equipment;
        for (const std::string& e : s.equipment) equipment += (equipment.empty() ? "" : ", ") + e;
        // The row must fill the same twelve columns as the header and its separator line above.
        md << "| " << s.level << " | " << join(levels[i].route, " ") << " | " << fixed(100 * s.finishRate, 0) << " % | "
           << (s.finished ? fixed(s.meanTime, 1) + " / " + fixed(s.worstTime, 1) : "-") << " | " << fixed(s.lowestHp, 0)
           << " / " << fixed(s.meanLowestHp, 0) << " | " << (s.finished ? fixed(s.meanFinalHp, 0) : "-") << " | "
           << passText(s) << " | " << fixed(s.damageBlocks, 0) << " / " << fixed(s.damageTanks, 0) << " / "
           << fixed(s.damageZombies, 0) << " | " << (gates.empty() ? "-" : gates) << " | " << fixed(s.zombiesMet, 0)
           << " / " << fixed(s.zombiesThrown, 0) << " | " << s.carLevel << " (" << fixed(100 * s.carLevel1Share, 0)
           << " %, " << fixed(100 * s.carLevel2Share, 0) << " %) | " << (equipment.empty() ? "-" : equipment) << " |\n";
    }

    int runs = 0, finished = 0, lateRuns = 0, lateFinished = 0, model2 = 0, model3 = 0, from3 = 0;
    for (const LevelSummary& s : sums) {
        runs += s.runs;
        finished += s.finished;
        if (s.level >= 4) lateRuns += s.runs, lateFinished += s.finished;
        // These count levels, not runs. With four runs, three must reach car level 1 for the level
        // to count in model2, as two give exactly 0.5; one run at level 2 is enough for model3.
        if (s.level >= 3) {
            ++from3;
            model2 += s.carLevel1Share > 0.5;
            model3 += s.carLevel2Share > 0;
        }
    }
    md << "\n- Finished: " << finished << " of " << runs << " runs"
       << (runs ? " (" + fixed(100.0 * finished / runs, 0) + " %)" : "") << ".\n";
    if (lateRuns)
        md << "- Levels 4 and later: " << lateFinished << " of " << lateRuns << " runs finished ("
           << fixed(100.0 * lateFinished / lateRuns, 0) << " %).\n";
    if (from3)
        md << "- Levels 3 and later: the second car model is reached in most runs of " << model2 << " of " << from3
           << " levels, the third in some run of " << model3 << ".\n";

    // One flag flips both the heading and the filter below: the idle bot's wins are listed, and
    // every other bot's losses.
    const bool listWins = bot.bot == "idle";
    md << "\n### Runs " << (listWins ? "it finished" : "that did not finish") << "\n\n";
    bool any = false;
    for (size_t i = 0; i < levels.size(); ++i) {
        for (const RunResult& r : levels[i].runs) {
            if (r.finished != listWins) continue;
            any = true;
            md << "- Level " << levels[i].level << ", seed " << r.seed << ": " << r.end << " after " << fixed(r.endTime, 1)
               << " s at z = " << fixed(r.endZ, 0) << (sums[i].finished == 0 ? " (no seed finished this level)" : "") << "\n";
            // Logged errors show up here just for the listed runs; results.json carries them for
            // every run.
            for (const std::string& e : r.errors) md << "  - logged: " << e << "\n";
        }
    }
    if (!any) md << "None.\n";
}

}  // namespace

bool writeReport(const std::string& dir, const ReportHeader& header, const std::vector<BotLevels>& bots,
                 std::string& error) {
    // With an error_code the call reports failure through ec instead of throwing, and a directory
    // that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    // The comma expression sets the message and then yields false. It must stay ahead of
    // bots.front() below.
    if (bots.empty()) return error = "no bot was played", false;
    const std::vector<LevelRuns>& levels = bots.front().levels;
    std::string names;
    for (const BotLevels& b : bots) names += (names.empty() ? "" : ", ") + b.bot;

    std::ostringstream md;
    md << "# Level validation\n\n"
       << "Bots: " << names << "; " << header.seeds << " seed" << (header.seeds == 1 ? "" : "s") << " per level and bot, "
       << levels.size() << " levels, " << fixed(header.wallSeconds, 1) << " s of wall time.\n"
       << "Made with `" << header.command << "`.\n\n"
       << "Times are game seconds from the car's release to the final gate (finished runs); hit points, "
          "damage, gates and zombies are per run (lowest: the lowest of any run, then the mean of each "
          "run's lowest); a pass is one block, tank or crowd, and the worst pass is the most one pass took "
          "in any run, with its share of the car's maximum hit points; car level 1 and 2 are the second and "
          "third car models.\n\n"
       << "## Side by side\n\n| Level | Route | Finish";
    // Bot names in the heading follow the order of the values joined by " / " in each cell, so the
    // column count stays at six however many bots were played.
    for (const BotLevels& b : bots) md << " " << b.bot;
    md << " | Driving time | Final HP";
    for (const BotLevels& b : bots) md << " " << b.bot;
    md << " | Worst pass";
    for (const BotLevels& b : bots) md << " " << b.bot;
    md << " |\n|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        std::string finish, finalHp, pass;
        for (const BotLevels& b : bots) {
            const LevelSummary s = summarise(b.levels[i]);
            finish += (finish.empty() ? "" : " / ") + fixed(100 * s.finishRate, 0) + " %";
            finalHp += (finalHp.empty() ? "" : " / ") + (s.finished ? fixed(s.meanFinalHp, 0) : std::string("-"));
            pass += (pass.empty() ? "" : " / ") + passText(s);
        }
        const double t = drivingTime(bots, i);
        md << "| " << levels[i].level << " | " << join(levels[i].route, " ") << " | " << finish << " | "
           << (t > 0 ? fixed(t, 1) + " s" : "-") << " | " << finalHp << " | " << pass << " |\n";
    }
    writeCurveChecks(md, bots);
    for (const BotLevels& b : bots) writeBotSection(md, b);
    // The charts are only linked here; the images have to lie beside report.md under exactly these
    // names, with one distance chart per bot.
    md << "\n## Charts\n\n"
       << "![Finish rate by level](finish_rate.png)\n\n"
       << "![Hit points left at the final gate](hp_left.png)\n\n"
       << "![Lowest hit points by level](lowest_hp.png)\n\n";
    for (const BotLevels& b : bots)
        md << "![Hit points over distance, " << b.bot << " bot](hp_by_distance_" << b.bot << ".png)\n\n";

    nlohmann::json results = {{"seeds", header.seeds}, {"command", header.command}, {"bots", nlohmann::json::array()}};
    // The names are kept as an array as well, because the per-bot objects below sort their keys
    // and lose the playing order.
    for (const BotLevels& b : bots) results["bots"].push_back(b.bot);
    results["levels"] = nlohmann::json::array();
    for (size_t i = 0; i < levels.size(); ++i) {
        nlohmann::json perBot = nlohmann::json::object();
        for (const BotLevels& b : bots) {
            const LevelSummary s = summarise(b.levels[i]);
            nlohmann::json runsJson = nlohmann::json::array();
            for (const RunResult& r : b.levels[i].runs) runsJson.push_back(runToJson(r, false));
            // Values go out unrounded and rates as fractions, so 0.875 here corresponds to a
            // rounded percentage in the report.
            perBot[b.bot] = {{"finishRate", s.finishRate},
                             {"meanTime", s.meanTime},
                             {"worstTime", s.worstTime},
                             {"lowestHp", s.lowestHp},
                             {"meanLowestHp", s.meanLowestHp},
                             {"meanFinalHp", s.meanFinalHp},
                             {"worstPass", {{"hp", s.worstPass}, {"share", s.worstPassShare}, {"source", s.worstPassSource}}},
                             {"damage", {{"blocks", s.damageBlocks}, {"tanks", s.damageTanks}, {"zombies", s.damageZombies}}},
                             {"gates", s.gates},
                             {"zombiesMet", s.zombiesMet},
                             {"zombiesThrown", s.zombiesThrown},
                             {"carLevel", s.carLevel},
                             {"carLevel1Share", s.carLevel1Share},
                             {"carLevel2Share", s.carLevel2Share},
                             {"equipment", s.equipment},
                             {"runs", runsJson}};
        }
        results["levels"].push_back({{"level", levels[i].level},
                                     {"route", levels[i].route},
                                     {"drivingTime", drivingTime(bots, i)},
                                     {"bots", perBot}});
    }
    const std::filesystem::path base(dir);
    // The && means results.json is not attempted once report.md fails, while a failure of the
    // second file leaves the new report.md in place. dump() throws if a string is not valid UTF-8.
    return writeFile(base / "report.md", md.str(), error) && writeFile(base / "results.json", results.dump() + "\n", error);
}
