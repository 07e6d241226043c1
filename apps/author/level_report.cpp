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

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string join(const std::vector<int>& v, const char* sep) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + std::to_string(v[i]);
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return engine::writeFileAtomically(path.string(), text, error);
}

}  // namespace

LevelSummary summarise(const LevelRuns& level) {
    LevelSummary s;
    s.level = level.level;
    s.runs = int(level.runs.size());
    if (level.runs.empty()) return s;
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
        reached1 += r.carLevel >= 1;
        reached2 += r.carLevel >= 2;
        for (const std::string& e : r.equipment)
            if (std::find(s.equipment.begin(), s.equipment.end(), e) == s.equipment.end()) s.equipment.push_back(e);
        if (!r.finished) continue;
        ++s.finished;
        timeSum += r.endTime;
        s.worstTime = std::max(s.worstTime, r.endTime);
        finalSum += r.finalHp;
    }
    const float n = float(s.runs);
    s.finishRate = double(s.finished) / n;
    s.meanTime = s.finished ? timeSum / s.finished : 0;
    s.meanFinalHp = s.finished ? float(finalSum / s.finished) : 0.f;
    s.meanLowestHp /= n;
    s.damageBlocks /= n;
    s.damageTanks /= n;
    s.damageZombies /= n;
    for (auto& [kind, v] : s.gates) v /= n;
    s.zombiesMet /= n;
    s.zombiesThrown /= n;
    s.carLevel1Share = reached1 / double(n);
    s.carLevel2Share = reached2 / double(n);
    return s;
}

nlohmann::json runToJson(const RunResult& r) {
    nlohmann::json hp = nlohmann::json::array();
    for (const auto& [z, h] : r.hpByDistance) hp.push_back({std::round(z * 10) / 10, std::round(h * 10) / 10});
    return {{"level", r.level},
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
            {"hpByDistance", hp},
            {"errors", r.errors}};
}

RunResult runFromJson(const nlohmann::json& j) {
    RunResult r;
    r.level = j.value("level", 0);
    r.seed = j.value("seed", uint64_t(0));
    r.finished = j.value("finished", false);
    r.end = j.value("end", std::string());
    r.endTime = j.value("endTime", 0.0);
    r.endZ = j.value("endZ", 0.f);
    r.lowestHp = j.value("lowestHp", 0.f);
    r.finalHp = j.value("finalHp", 0.f);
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
    if (j.contains("hpByDistance"))
        for (const auto& p : j["hpByDistance"]) r.hpByDistance.emplace_back(p[0].get<float>(), p[1].get<float>());
    r.errors = j.value("errors", std::vector<std::string>());
    return r;
}

bool writeReport(const std::string& dir, const ReportHeader& header, const std::vector<LevelRuns>& levels,
                 std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    std::vector<LevelSummary> sums;
    for (const LevelRuns& l : levels) sums.push_back(summarise(l));

    std::ostringstream md;
    md << "# Level validation\n\n"
       << "Bot: " << header.bot << ", " << header.seeds << " seed" << (header.seeds == 1 ? "" : "s")
       << " per level, " << levels.size() << " levels, " << fixed(header.wallSeconds, 1) << " s of wall time.\n"
       << "Made with `" << header.command << "`.\n\n"
       << "Times are game seconds from the car's release to the final gate (finished runs); hit points, "
          "damage, gates and zombies are per run (lowest: the lowest of any run, then the mean of each "
          "run's lowest); car level 1 and 2 are the second and third car models.\n\n"
       << "| Level | Route | Finish | Time mean / worst | Lowest HP | Final HP | Damage blocks / tanks / zombies "
          "| Gates taken | Zombies met / thrown | Car level (runs at 1+, 2) | Equipment |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelSummary& s = sums[i];
        std::string gates;
        for (size_t k = 0; k < std::size(kKinds); ++k) {
            auto it = s.gates.find(kKinds[k]);
            if (it == s.gates.end() || it->second <= 0) continue;
            gates += (gates.empty() ? "" : ", ") + fixed(it->second, 1) + " " + kKindShort[k];
        }
        std::string equipment;
        for (const std::string& e : s.equipment) equipment += (equipment.empty() ? "" : ", ") + e;
        md << "| " << s.level << " | " << join(levels[i].route, " ") << " | " << fixed(100 * s.finishRate, 0) << " % | "
           << (s.finished ? fixed(s.meanTime, 1) + " / " + fixed(s.worstTime, 1) : "-") << " | " << fixed(s.lowestHp, 0)
           << " / " << fixed(s.meanLowestHp, 0) << " | " << (s.finished ? fixed(s.meanFinalHp, 0) : "-") << " | "
           << fixed(s.damageBlocks, 0) << " / " << fixed(s.damageTanks, 0) << " / " << fixed(s.damageZombies, 0) << " | "
           << (gates.empty() ? "-" : gates) << " | " << fixed(s.zombiesMet, 0) << " / " << fixed(s.zombiesThrown, 0)
           << " | " << s.carLevel << " (" << fixed(100 * s.carLevel1Share, 0) << " %, " << fixed(100 * s.carLevel2Share, 0)
           << " %) | " << (equipment.empty() ? "-" : equipment) << " |\n";
    }

    // The overall numbers a designer reads first.
    int runs = 0, finished = 0, lateRuns = 0, lateFinished = 0, model2 = 0, model3 = 0, from3 = 0;
    for (const LevelSummary& s : sums) {
        runs += s.runs;
        finished += s.finished;
        if (s.level >= 4) lateRuns += s.runs, lateFinished += s.finished;
        if (s.level >= 3) {
            ++from3;
            model2 += s.carLevel1Share > 0.5;
            model3 += s.carLevel2Share > 0;
        }
    }
    md << "\n## In short\n\n"
       << "- Finished: " << finished << " of " << runs << " runs"
       << (runs ? " (" + fixed(100.0 * finished / runs, 0) + " %)" : "") << ".\n";
    if (lateRuns)
        md << "- Levels 4 and later: " << lateFinished << " of " << lateRuns << " runs finished ("
           << fixed(100.0 * lateFinished / lateRuns, 0) << " %).\n";
    if (from3)
        md << "- Levels 3 and later: the second car model is reached in most runs of " << model2 << " of " << from3
           << " levels, the third in some run of " << model3 << ".\n";

    md << "\n## Runs that did not finish\n\n";
    bool any = false;
    for (const LevelRuns& l : levels) {
        const LevelSummary s = summarise(l);
        for (const RunResult& r : l.runs) {
            if (r.finished) continue;
            any = true;
            md << "- Level " << l.level << ", seed " << r.seed << ": " << r.end << " after " << fixed(r.endTime, 1)
               << " s at z = " << fixed(r.endZ, 0) << (s.finished == 0 ? " (no seed finished this level)" : "") << "\n";
            for (const std::string& e : r.errors) md << "  - logged: " << e << "\n";
        }
    }
    if (!any) md << "None.\n";
    md << "\n## Charts\n\n"
       << "![Hit points over distance](hp_by_distance.png)\n\n"
       << "![Finish rate by level](finish_rate.png)\n\n"
       << "![Lowest hit points by level](lowest_hp.png)\n";

    nlohmann::json results = {{"bot", header.bot}, {"seeds", header.seeds}, {"command", header.command}};
    results["levels"] = nlohmann::json::array();
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelSummary& s = sums[i];
        nlohmann::json runsJson = nlohmann::json::array();
        for (const RunResult& r : levels[i].runs) runsJson.push_back(runToJson(r));
        results["levels"].push_back({{"level", s.level},
                                     {"route", levels[i].route},
                                     {"finishRate", s.finishRate},
                                     {"meanTime", s.meanTime},
                                     {"worstTime", s.worstTime},
                                     {"lowestHp", s.lowestHp},
                                     {"meanLowestHp", s.meanLowestHp},
                                     {"meanFinalHp", s.meanFinalHp},
                                     {"damage", {{"blocks", s.damageBlocks}, {"tanks", s.damageTanks}, {"zombies", s.damageZombies}}},
                                     {"gates", s.gates},
                                     {"zombiesMet", s.zombiesMet},
                                     {"zombiesThrown", s.zombiesThrown},
                                     {"carLevel", s.carLevel},
                                     {"carLevel1Share", s.carLevel1Share},
                                     {"carLevel2Share", s.carLevel2Share},
                                     {"equipment", s.equipment},
                                     {"runs", runsJson}});
    }
    const std::filesystem::path base(dir);
    return writeFile(base / "report.md", md.str(), error) && writeFile(base / "results.json", results.dump(1) + "\n", error);
}
