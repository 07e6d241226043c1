// validate: plays every level of the catalogue with the autoplay bot, K seeds each, and writes a
// report of how hard each level is (report.md, results.json, PNG charts).

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <algorithm>
#include <sstream>

#include "apps/author/author_args.h"
#include "apps/author/author_host.h"
#include "apps/author/commands.h"
#include "apps/author/level_report.h"
#include "apps/author/validate_catalogue.h"
#include "engine/core/file_write.h"
#include "engine/host/resources.h"
#include "engine/log/log.h"

namespace {

const char* kUsage =
    "usage: gatecrash-author validate [--levels A..B] [--seeds K] [--bot all|BOT,BOT..] [--report DIR]\n"
    "                                 [--jobs N] [--time-limit SECONDS] [--content DIR]\n"
    "  Plays each level of the catalogue with the autoplay bots through the game's own loop, headless\n"
    "  and unthrottled, K times each with seeds 1..K, and writes DIR/report.md, DIR/results.json and\n"
    "  the charts DIR/finish_rate.png, hp_left.png, lowest_hp.png and hp_by_distance_BOT.png.\n"
    "  --levels A..B       the levels to play (default: every level of the catalogue); also --levels A\n"
    "  --seeds K           runs per level and bot, 1 to 1000 (default 5)\n"
    "  --bot all|LIST      the bots, side by side (default all = idle,casual,skilled): skilled plays\n"
    "                      the road perfectly, casual like a person on a phone, idle never steers\n"
    "  --report DIR        where the report goes, outside the content folder (default validation-report)\n"
    "  --jobs N            runs played at once (a level and a bot each), each in a process of its\n"
    "                      own, 1 to 64 (default 1)\n"
    "  --time-limit S      game seconds a run may take from the car's release, up to 3600 (default 300)\n"
    "  --content DIR       the content folder (default: the game's own)\n"
    "  Before playing it checks the catalogue: every road-map id names a block that exists, every\n"
    "  shipped block is used by some level, and no two levels share a route.\n"
    "  Exit status: 0 when every level was finished by some seed of a steering bot (the idle bot\n"
    "  counts only when it plays alone), 1 when a level was not or the catalogue has a problem, 2 on\n"
    "  bad usage.\n";

// Ranges of the options: a report of more seeds than this says nothing more, more processes
// than this only crowd the machine, and a level that takes an hour is stuck.
constexpr int kMaxSeeds = 1000, kMaxJobs = 64, kMaxTimeLimit = 3600;

struct ValidateOptions {
    int first = 0, last = 0;  // 0: the whole catalogue
    int seeds = 5;
    std::vector<BotKind> bots = {BotKind::Idle, BotKind::Casual, BotKind::Skilled};
    std::string reportDir = "validation-report";
    int jobs = 1;
    double timeLimit = 300;
    std::string contentDir;
};

// "all", or a comma list of bot names without repeats.
bool parseBots(const std::string& v, std::vector<BotKind>& out) {
    if (v == "all") return out = {BotKind::Idle, BotKind::Casual, BotKind::Skilled}, true;
    out.clear();
    std::stringstream list(v);
    std::string name;
    while (std::getline(list, name, ',')) {
        BotKind k;
        if (!parseBotKind(name, k) || std::find(out.begin(), out.end(), k) != out.end()) return false;
        out.push_back(k);
    }
    return !out.empty() && v.back() != ',';
}

// Returns 0 to go on, else the exit code (help printed, or a bad option reported).
int readOptions(const AuthorArgs& args, ValidateOptions& o) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args, {"--levels", "--seeds", "--bot", "--report", "--jobs", "--time-limit", "--content"}, a, error))
        return std::fprintf(stderr, "gatecrash-author validate: %s\n%s", error.c_str(), kUsage), 2;
    if (a.help) return std::fputs(kUsage, stdout), -1;
    if (!a.positional.empty())
        return std::fprintf(stderr, "gatecrash-author validate: unexpected '%s'\n%s", a.positional[0].c_str(), kUsage), 2;
    for (const auto& [name, v] : a.options) {
        bool ok = true;
        if (name == "--levels") {
            ok = parseLevelRange(v, o.first, o.last);
        } else if (name == "--seeds") {
            ok = parseInt(v, o.seeds) && o.seeds >= 1 && o.seeds <= kMaxSeeds;
        } else if (name == "--bot") {
            ok = parseBots(v, o.bots);
        } else if (name == "--report") {
            o.reportDir = v;
        } else if (name == "--jobs") {
            ok = parseInt(v, o.jobs) && o.jobs >= 1 && o.jobs <= kMaxJobs;
        } else if (name == "--time-limit") {
            int s = 0;
            ok = parseInt(v, s) && s > 0 && s <= kMaxTimeLimit;
            o.timeLimit = s;
        } else if (name == "--content") {
            o.contentDir = v;
        }
        if (!ok) {
            std::fprintf(stderr, "gatecrash-author validate: bad value '%s' for %s\n", v.c_str(), name.c_str());
            return 2;
        }
    }
    return 0;
}

// Plays the K seeds of one level, one after the other, in this process.
std::vector<RunResult> playSeeds(const ValidateOptions& o, BotKind bot, int level, const std::string& dataDir) {
    std::vector<RunResult> runs;
    for (int seed = 1; seed <= o.seeds; ++seed) {
        RunSetup setup;
        setup.level = level;
        setup.seed = uint64_t(seed);
        setup.bot = bot;
        setup.contentDir = o.contentDir;
        setup.dataDir = dataDir;
        setup.timeLimit = o.timeLimit;
        runs.push_back(playLevel(setup));
    }
    return runs;
}

void printProgress(const std::string& bot, const LevelRuns& l, size_t done, size_t total) {
    const LevelSummary s = summarise(l);
    std::printf("level %d, %s bot: %d of %d finished, lowest hp %.0f, car level %d (%zu/%zu)\n", l.level, bot.c_str(),
                s.finished, s.runs, s.lowestHp, s.carLevel, done, total);
    std::fflush(stdout);
}

// Plays every level with every bot: in this process with one job, else each (bot, level) in a
// child process that leaves its runs as JSON in `work` for this process to read.
bool playAll(const ValidateOptions& o, std::vector<BotLevels>& bots, const std::filesystem::path& work) {
    struct Task {
        size_t bot, level;
    };
    std::vector<Task> tasks;
    // Level by level, so the report fills in the order it is read.
    for (size_t l = 0; l < bots.front().levels.size(); ++l)
        for (size_t b = 0; b < bots.size(); ++b) tasks.push_back({b, l});
    auto name = [&](const Task& t) {
        return bots[t.bot].bot + "-" + std::to_string(bots[t.bot].levels[t.level].level);
    };
    if (o.jobs <= 1) {
        for (size_t i = 0; i < tasks.size(); ++i) {
            LevelRuns& l = bots[tasks[i].bot].levels[tasks[i].level];
            l.runs = playSeeds(o, o.bots[tasks[i].bot], l.level, (work / "data").string());
            printProgress(bots[tasks[i].bot].bot, l, i + 1, tasks.size());
        }
        return true;
    }
    bool ok = true;
    size_t done = 0;
    const bool ran = runInProcesses(
        tasks.size(), o.jobs,
        [&](size_t i) {
            const Task& t = tasks[i];
            const int level = bots[t.bot].levels[t.level].level;
            const std::string dataDir = (work / ("data-" + name(t))).string();
            nlohmann::json out = nlohmann::json::array();
            for (const RunResult& r : playSeeds(o, o.bots[t.bot], level, dataDir)) out.push_back(runToJson(r));
            std::string error;
            if (!engine::writeFileAtomically((work / ("runs-" + name(t) + ".json")).string(), out.dump(), error))
                std::fprintf(stderr, "gatecrash-author validate: %s\n", error.c_str());
            return 0;
        },
        [&](size_t i, bool succeeded) {
            const Task t = tasks[i];
            LevelRuns& l = bots[t.bot].levels[t.level];
            ++done;
            std::ifstream in(work / ("runs-" + name(t) + ".json"));
            const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
            if (!succeeded || !j.is_array()) {
                std::fprintf(stderr, "gatecrash-author validate: the process playing %s failed\n", name(t).c_str());
                ok = false;
                return;
            }
            for (const auto& r : j) l.runs.push_back(runFromJson(r));
            printProgress(bots[t.bot].bot, l, done, tasks.size());
        },
        [&](size_t i) {
            std::fprintf(stderr, "gatecrash-author validate: cannot start a process for %s\n", name(tasks[i]).c_str());
        });
    return ran && ok;
}

}  // namespace

int validateCommand(const AuthorArgs& args) {
    ValidateOptions o;
    if (int code = readOptions(args, o)) return code < 0 ? 0 : code;
    const auto started = std::chrono::steady_clock::now();
    if (o.contentDir.empty()) o.contentDir = engine::defaultContentDir();
    if (isInsideFolder(o.reportDir, o.contentDir)) {
        std::fprintf(stderr, "gatecrash-author validate: --report %s lies in the content folder %s; write it elsewhere\n",
                     o.reportDir.c_str(), o.contentDir.c_str());
        return 2;
    }
    // The game's own log lines (slow zones and the like) would bury the progress lines; the
    // errors a run logs are kept with it and reported.
    engine::log::setQuiet(true);

    CatalogueCheck catalogue = checkCatalogue(o.contentDir);
    for (const std::string& p : catalogue.problems) std::fprintf(stderr, "gatecrash-author validate: %s\n", p.c_str());
    if (!catalogue.problems.empty()) return 1;

    const int n = int(catalogue.routes.size());
    const int first = o.first ? o.first : 1, last = o.last ? o.last : n;
    if (last > n) {
        std::fprintf(stderr, "gatecrash-author validate: --levels %d..%d: the catalogue has %d levels\n", first, last, n);
        return 2;
    }
    std::vector<BotLevels> bots;
    for (BotKind kind : o.bots) {
        BotLevels b{botKindName(kind), {}};
        for (int level = first; level <= last; ++level) b.levels.push_back({level, catalogue.routes[size_t(level - 1)], {}});
        bots.push_back(std::move(b));
    }

    // The runs' scratch folder is one of this run's own, so removing it removes nothing else.
    std::error_code ec;
    std::filesystem::create_directories(o.reportDir, ec);
    std::string scratch = (std::filesystem::path(o.reportDir) / ".runs-XXXXXX").string();
    if (ec || !::mkdtemp(scratch.data())) {
        std::fprintf(stderr, "gatecrash-author validate: cannot create %s: %s\n", scratch.c_str(),
                     ec ? ec.message().c_str() : std::strerror(errno));
        return 1;
    }
    const std::filesystem::path work = scratch;
    const bool played = playAll(o, bots, work);
    std::filesystem::remove_all(work, ec);

    ReportHeader header;
    header.seeds = o.seeds;
    std::ostringstream command;
    command << "gatecrash-author validate --levels " << first << ".." << last << " --seeds " << o.seeds << " --bot ";
    for (size_t b = 0; b < bots.size(); ++b) command << (b ? "," : "") << bots[b].bot;
    header.command = command.str();
    header.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string error;
    if (!writeReport(o.reportDir, header, bots, error) || !drawPlots(o.reportDir, bots, error)) {
        std::fprintf(stderr, "gatecrash-author validate: %s\n", error.c_str());
        return 1;
    }
    // A level fails when no seed of a steering bot finished it; the idle bot is meant to lose
    // from level 2 on, so it counts only when it is the one bot played.
    int never = 0;
    for (size_t i = 0; i < bots.front().levels.size(); ++i) {
        int finished = 0;
        for (const BotLevels& b : bots)
            if (b.bot != "idle" || bots.size() == 1) finished += summarise(b.levels[i]).finished;
        if (finished == 0) {
            ++never;
            std::fprintf(stderr, "gatecrash-author validate: level %d was finished by no seed\n", bots.front().levels[i].level);
        }
    }
    std::printf("report: %s/report.md (%.1f s)\n", o.reportDir.c_str(), header.wallSeconds);
    return played && never == 0 ? 0 : 1;
}
