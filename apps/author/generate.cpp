// generate: drafts levels after the hand-made ones, builds each draft's block, plays it with the
// casual, skilled and idle bots through the validator's runs, and keeps a draft only when the
// casual bot's finish rate lands in the band around the level's target, the skilled bot finishes
// nearly every run and the idle bot none. Kept levels are written to the content folder and
// linked into the catalogue and the play scene's block list; a report says how each was made.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/author/author_args.h"
#include "apps/author/author_host.h"
#include "apps/author/build_block.h"
#include "apps/author/commands.h"
#include "apps/author/level_generator.h"
#include "apps/author/level_report.h"
#include "apps/author/validate_run.h"
#include "engine/host/resources.h"
#include "engine/core/untrusted.h"
#include "engine/log/log.h"
#include "game/levels/LevelData.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kCatalogue = "Data/LevelData.json";
// Both paths are relative to a content folder, and are used for the real content as well as for
// the stages made from it.
constexpr const char* kPlayScene = "Scenes/2.GamePlayScene.json";
// The bot that stands for a person playing.
constexpr BotKind kCasualBot = BotKind::Casual;
// A draft passes when the skilled bot finishes at least this share of its runs.
constexpr double kSkilledShare = 0.9;
// The top of the range the search moves in. A first difficulty given by --difficulty may lie above
// it, but each later one is clamped to 0..3.
constexpr double kMaxDifficulty = 3;
// Difficulties closer than this that give rates on both sides of the band trade the layout.
constexpr double kNarrowestBracket = 0.06;

const char* kUsage =
    "usage: gatecrash-author generate --levels A..B --seed S [--out DIR] [--jobs N] [--report DIR]\n"
    "                                 [--seeds K] [--tries N] [--band POINTS] [--difficulty D] [--length UNITS]\n"
    "                                 [--relink yes]\n"
    "  Drafts the levels A..B after the hand-made ones (A at least 31), each aiming at the casual\n"
    "  bot's finish rate of a curve that falls slowly from one half with a breather every few\n"
    "  levels. Each draft is built as a block, played by the casual bot (K seeds), the skilled bot\n"
    "  (K/2 seeds) and the idle bot (2 seeds), and kept only when the casual rate lies within the\n"
    "  band around its target, the skilled bot finishes 90 % of its runs and the idle bot none;\n"
    "  otherwise its values, crowd sizes and spacing are adjusted and it is tried again, at most N\n"
    "  times. Kept levels go to DIR/RoadMaps and DIR/Blocks as LevelA.. (with the shared openers\n"
    "  LevelOpener1..), and are linked into DIR/Data/LevelData.json and the play scene's block list.\n"
    "  The same seed and options write the same files byte for byte, whatever --jobs is.\n"
    "  --levels A..B      the levels to make (also --levels A)\n"
    "  --seed S           the generation's seed\n"
    "  --out DIR          the content folder to write into (default: the game's own)\n"
    "  --jobs N           levels made at once, each in a process of its own (default 1)\n"
    "  --report DIR       where generation.md and results.json go (default generation-report)\n"
    "  --seeds K          casual runs per draft (default 16)\n"
    "  --tries N          drafts per level at most (default 10)\n"
    "  --band POINTS      how far the casual rate may lie from its target (default 10)\n"
    "  --difficulty D     the first draft's difficulty (default: from the target)\n"
    "  --length UNITS     road units of a level's own block (default 6)\n"
    "  --relink yes       make nothing: link the generated records already in DIR again (after\n"
    "                     the hand-made block list or catalogue changed)\n"
    "  Exit status: 0 when every level was kept, 1 when a level was refused (it is not shipped,\n"
    "  and no later level is linked), 2 on bad usage.\n";

// The options with their defaults. The usage text states several of these defaults in words, so a
// change here needs the same change there.
struct GenerateOptions {
    int first = 0, last = 0;
    unsigned long long seed = 0;
    std::string out;
    std::string reportDir = "generation-report";
    int jobs = 1;
    int seeds = 16;
    int tries = 10;
    // Kept as a fraction, while the option is given in points: "--band 10" becomes 0.10.
    double band = 0.10;
    bool difficultySet = false;
    double difficulty = 1;
    int length = kLevelLength;
    bool relink = false;
};

// Runs of the skilled and the idle bot per draft, for K casual runs.
int skilledSeedsOf(const GenerateOptions& o) { return std::max(1, o.seeds / 2); }
// With 16 casual runs a draft gets 8 skilled and 2 idle runs; with 1 it gets one of each.
int idleSeedsOf(const GenerateOptions& o) { return std::min(2, o.seeds); }

// Fills `o` and returns 0 to go on, 2 for bad usage, or -1 when help was printed; the caller turns
// -1 into exit code 0.
int readOptions(const AuthorArgs& args, GenerateOptions& o) {
    ParsedArgs a;
    std::string error;
    if (!parseArgs(args,
                   {"--levels", "--seed", "--out", "--jobs", "--report", "--seeds", "--tries", "--band", "--difficulty",
                    "--length", "--relink"},
                   a, error))
        return commandError("generate", error + "\n" + kUsage, 2);
    if (a.help) return std::fputs(kUsage, stdout), -1;
    if (!a.positional.empty()) return commandError("generate", "unexpected '" + a.positional[0] + "'\n" + kUsage, 2);
    // --relink lifts the need for a seed but not for --levels.
    if (!a.has("--levels") || (!a.has("--seed") && !a.has("--relink")))
        return commandError("generate", std::string("needs --levels and --seed\n") + kUsage, 2);
    // The options come from a map, so they are checked in order of name, not as typed; with
    // several bad values, the first by name is the one reported.
    for (const auto& [name, v] : a.options) {
        bool ok = true;
        // Some branches below store their value after a comma, even when the check before it
        // failed. The error return at the end of the loop body keeps such a value from being used.
        int points = 0;
        if (name == "--levels") ok = parseLevelRange(v, o.first, o.last) && o.first > kLastHandMadeLevel;
        else if (name == "--seed") ok = parseSeed(v, o.seed);
        else if (name == "--out") o.out = v;
        else if (name == "--jobs") ok = parseInt(v, o.jobs) && o.jobs >= 1;
        else if (name == "--report") o.reportDir = v;
        else if (name == "--seeds") ok = parseInt(v, o.seeds) && o.seeds >= 1;
        else if (name == "--tries") ok = parseInt(v, o.tries) && o.tries >= 1;
        else if (name == "--band") ok = parseInt(v, points) && points >= 0 && points <= 100, o.band = points / 100.0;
        else if (name == "--length") ok = parseInt(v, o.length) && o.length >= 1 && o.length <= 20;
        else if (name == "--relink") ok = v == "yes", o.relink = true;
        else if (name == "--difficulty") {
            // strtod stops at the first character it cannot use, so `end` must have reached the
            // end of the text: "1.5x" is refused. "nan" parses, but fails the range comparison.
            char* end = nullptr;
            o.difficulty = std::strtod(v.c_str(), &end);
            ok = !v.empty() && end == v.c_str() + v.size() && o.difficulty >= 0 && o.difficulty <= 100;
            o.difficultySet = true;
        }
        if (!ok) {
            std::string why = name == "--levels" ? " (the generated levels start at " + std::to_string(kLastHandMadeLevel + 1) + ")" : "";
            return commandError("generate", "bad value '" + v + "' for " + name + why, 2);
        }
    }
    return 0;
}

// The reason for a failure is dropped here; callers report the path in a message of their own.
bool readText(const fs::path& path, std::string& out) {
    std::string why;
    return engine::readFileCapped(path.string(), engine::kMaxTextFileBytes, out, why);
}

// The whole path has to match: "Blocks/Level31" and "Blocks/LevelOpener2" are generated,
// "Blocks/Level31b" is not. A hand-made block with a name of this shape would be dropped from the
// list.
bool isGeneratedBlock(const std::string& path) { return std::regex_match(path, std::regex("Blocks/Level(Opener)?[0-9]+")); }

// The play scene's block list without the generated blocks, in list order.
bool handMadeBlocks(const fs::path& content, std::vector<std::string>& out, std::string& error) {
    // Each level of the JSON is checked for its type before it is entered, so a scene of another
    // shape ends in the error below.
    std::string text;
    if (!readText(content / kPlayScene, text)) return error = std::string(kPlayScene) + ": cannot be read", false;
    const Json scene = Json::parse(text, nullptr, false);
    if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array())
        for (const Json& o : scene["objects"])
            if (o.is_object() && o.contains("components") && o["components"].is_array())
                for (const Json& c : o["components"])
                    if (c.is_object() && c.value("type", "") == "GamePlayManager" && c.contains("_Block") &&
                        c["_Block"].is_array()) {
                        // The order is kept because a block's position in this list is its id.
                        // Leaving out generated blocks makes a second run start from the same
                        // count as the first.
                        for (const Json& b : c["_Block"])
                            if (b.is_string() && !isGeneratedBlock(b.get<std::string>())) out.push_back(b.get<std::string>());
                        // The first GamePlayManager with a block list decides; later ones are not
                        // looked at.
                        return true;
                    }
    error = std::string(kPlayScene) + ": no GamePlayManager with a _Block list";
    return false;
}

// Where each generated block stands in the block list: the hand-made blocks, the openers, then
// one block per level.
struct BlockIds {
    // Number of hand-made blocks. Ids count from 1, so these blocks take the ids 1 to handMade.
    int handMade = 0;
    // `index` counts from 0: after 20 hand-made blocks, opener 0 has id 21.
    int opener(int index) const { return handMade + 1 + index; }
    // Levels follow the openers. With 20 hand-made blocks and, say, 3 openers, the first generated
    // level gets 20 + 3 + 1 = 24. The block list in link() must be built in this same order.
    int level(int level) const { return handMade + kOpenerCount + (level - kLastHandMadeLevel); }
    std::vector<int> route(int level) const {
        // A level's route is its shared openers first, then its own block.
        std::vector<int> r;
        for (int o : openersOf(level)) r.push_back(opener(o));
        r.push_back(this->level(level));
        return r;
    }
};

// Joins ids for the catalogue and the report: 21, 22 and 24 become "21, 22, 24".
std::string routeText(const std::vector<int>& route) {
    std::string out;
    for (size_t i = 0; i < route.size(); ++i) out += (i ? ", " : "") + std::to_string(route[i]);
    return out;
}

// A drafted record starts with id 0, and the real id is put in when it is written to the content.
// Only this exact opening text is replaced; a record that begins in another way is returned
// unchanged.
std::string withId(std::string record, int id) {
    const std::string from = "{\"id\": 0,";
    if (record.rfind(from, 0) == 0) record.replace(0, from.size(), "{\"id\": " + std::to_string(id) + ",");
    return record;
}

// A content folder of its own to play drafts in: the content's files as hard links (a link out
// of a content folder is refused, a hard link is the file itself; copies where links fail), with
// its own catalogue and block list. Files that change are always replaced, never written into.
bool makeStage(const fs::path& content, const fs::path& stage, std::string& error) {
    std::error_code ec;
    // Clears whatever an earlier attempt left under the same name, since creating a hard link
    // fails when the target exists.
    fs::remove_all(stage, ec);
    fs::create_directories(stage, ec);
    for (const auto& entry : fs::recursive_directory_iterator(content, ec)) {
        // The path below the content folder is kept, so each file ends up at the same place in the
        // stage.
        const fs::path rel = fs::relative(entry.path(), content, ec);
        const fs::path to = stage / rel;
        if (entry.is_directory()) {
            fs::create_directories(to, ec);
            continue;
        }
        // Hard links cannot cross file systems, for example; the copy below takes over then and
        // resets `ec`, so only a failure of both is reported.
        fs::create_hard_link(entry.path(), to, ec);
        if (ec) fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
        if (ec) return error = "cannot copy " + entry.path().string() + " to " + to.string(), false;
    }
    // When the content folder cannot be opened, the loop runs zero times; this check tells that
    // apart from an empty folder.
    if (ec) return error = "cannot read " + content.string() + ": " + ec.message(), false;
    return true;
}

// The stage's catalogue: `level` entries, the last of them the draft's route, so that the saved
// counter `level` plays it (as the game turns a counter into a level); its block list: the
// hand-made blocks, the openers, the draft.
bool linkStage(const fs::path& stage, int level, const std::vector<std::string>& handMade, const std::string& draftName,
               const std::vector<int>& openers, std::string& error) {
    std::string text;
    if (!readText(stage / kPlayScene, text)) return error = std::string(kPlayScene) + ": cannot be read", false;
    Json scene = Json::parse(text, nullptr, false);
    // The order sets the ids: hand-made blocks, then every opener, then the draft. It is the order
    // BlockIds counts in, with the one draft in place of all the levels.
    Json list = Json::array();
    for (const std::string& b : handMade) list.push_back(b);
    for (int i = 0; i < kOpenerCount; ++i) list.push_back("Blocks/LevelOpener" + std::to_string(i + 1));
    list.push_back("Blocks/" + draftName);
    for (Json& o : scene["objects"])
        if (o.contains("components"))
            for (Json& c : o["components"])
                if (c.value("type", "") == "GamePlayManager") c["_Block"] = list;
    std::vector<int> route;
    // The openers are counted from 0 and ids from 1, hence the added 1, as in BlockIds::opener.
    for (int o : openers) route.push_back(int(handMade.size()) + 1 + o);
    // The draft was appended last, so its id equals the length of the list.
    route.push_back(int(list.size()));
    Json catalogue = {{"levelInfo", Json::array()}};
    // All entries carry the same route, so only their number matters for reaching the draft. For
    // level 33 the stage's catalogue has 33 entries.
    for (int l = 1; l <= level; ++l) catalogue["levelInfo"].push_back({{"level", l}, {"roadMapId", route}});
    // Both paths may be hard links to the real content. writeText renames a new file over the
    // name, so the content's own scene and catalogue stay as they are.
    return AuthorHost::writeText((stage / kPlayScene).string(), scene.dump(), error) &&
           AuthorHost::writeText((stage / kCatalogue).string(), catalogue.dump(1) + "\n", error);
}

// Builds a drafted record into a block file's text under the stage's content.
bool buildDraft(const fs::path& stage, const Draft& draft, std::string& blockText, std::string& error) {
    // The record goes through the same parser as one read from disk, so a draft has to be a valid
    // record before it is built.
    RoadMapRecord record;
    if (!parseRoadMapRecord(draft.recordText, draft.name, record, error)) return false;
    // The host lives only for this call. Its store folder goes away on return, and no scene state
    // passes from one draft to the next.
    AuthorHost author(stage.string());
    author.addDirector();
    // Capturing starts after the director is added, so only errors logged while the block is built
    // refuse the draft.
    engine::LogCapture log;
    // The seed option stays unset, so formations follow the record's own seed or, without one, its
    // id. The same record text therefore uses the same seed again.
    BlockBuildOptions options;
    options.name = draft.name;
    engine::SceneObject* block = buildBlock(author, record, options, error);
    if (!block) return false;
    if (!log.errors().empty()) return error = draft.name + ": " + log.errors().front(), false;
    blockText = AuthorHost::templateText(*block);
    return true;
}

// One draft as tried: its difficulty and what the bots made of it.
struct Trial {
    // Which layout the draft used; it goes up when the search gives up on a layout.
    int layout = 0;
    double difficulty = 0;
    // Finish rates, or -1 for a bot that was not played (an earlier one already refused it).
    double casual = -1, skilled = -1, idle = -1;
    // makeLevel compares this text with "kept" to decide whether to stop, so that word is more
    // than a label.
    std::string verdict;  // "kept", "too easy", "too hard", "idle bot finished", ...
};

// Everything known about one level after its tries. With several jobs it crosses from child to
// parent as JSON, and the report reads older ones back the same way, so a new field must be added
// to both outcomeToJson and outcomeFromJson or it gets lost.
struct LevelOutcome {
    int level = 0;
    double target = 0;
    bool kept = false;
    std::vector<Trial> trials;
    Draft draft;           // the kept draft (or the last one tried)
    std::string block;     // its block text
    LevelSummary casual, skilled, idle;
    std::string problem;   // what could not be met, or why the level could not be made
    size_t blockGzipBytes = 0;
    std::string command;   // the command that made it
};

// Plays one bot with the seeds 1 to `seeds`. The generation seed has no part in it, so every draft
// of a level meets the same run seeds and their rates can be compared.
std::vector<RunResult> play(const fs::path& stage, const fs::path& data, int level, BotKind bot, int seeds) {
    std::vector<RunResult> runs;
    for (int seed = 1; seed <= seeds; ++seed) {
        RunSetup setup;
        setup.level = level;
        setup.seed = uint64_t(seed);
        setup.bot = bot;
        setup.contentDir = stage.string();
        // All runs are given the same data folder, which lies beside the stage, not in it; makeAll
        // removes it with the stage.
        setup.dataDir = data.string();
        setup.timeLimit = 300;
        runs.push_back(playLevel(setup));
    }
    return runs;
}

LevelSummary summaryOf(int level, std::vector<RunResult> runs) { return summarise(LevelRuns{level, {}, std::move(runs)}); }

// Drafts, builds and plays one level until a draft is kept or the tries are used up. The next
// difficulty comes from what the last draft showed: it rises while drafts are too easy and falls
// while they are too hard, and once both sides are known it is taken between them where the
// casual rates point. A layout whose rate jumps across the band is traded for another.
LevelOutcome makeLevel(const GenerateOptions& o, int level, const fs::path& stage, const std::vector<std::string>& handMade) {
    LevelOutcome out;
    out.level = level;
    out.target = targetFinishRate(level);
    // Built as text so the name becomes "stage-31-data" next to "stage-31"; joining with a slash
    // would put it inside the stage.
    const fs::path data = stage.string() + "-data";
    const int skilledSeeds = skilledSeedsOf(o), idleSeeds = idleSeedsOf(o);
    // The search keeps later difficulties within 0 to 3, so -1 and 4 mean that this side has not
    // been seen yet.
    double lo = -1, hi = kMaxDifficulty + 1;  // too easy at or below lo, too hard at or above hi
    // Casual rates measured at lo and hi. The starting values 1 and 0 are the extremes and are
    // replaced together with their ends.
    double rateLo = 1, rateHi = 0;
    DraftRequest request;
    request.level = level;
    request.seed = o.seed;
    request.length = o.length;
    request.difficulty = o.difficultySet ? o.difficulty : firstDifficulty(level);
    // Larger than any possible miss between two rates, so the first draft tried is always stored.
    double nearest = 2;
    for (int t = 0; t < o.tries; ++t) {
        // Too easy and too hard a step apart: the rate jumps across the band on this layout.
        if (hi - lo < kNarrowestBracket) {
            // The new layout starts in the middle of the old bracket and forgets its ends, because
            // they were measured on another road. With lo 1.20 and hi 1.25 the gap of 0.05 is
            // under 0.06, and the next layout starts at 1.225. The opening gap is 5, so this
            // cannot happen on the first try.
            ++request.layout;
            request.difficulty = (lo + hi) / 2;
            lo = -1, hi = kMaxDifficulty + 1, rateLo = 1, rateHi = 0;
        }
        Trial trial;
        trial.layout = request.layout;
        trial.difficulty = request.difficulty;
        Draft draft = draftLevel(request);
        std::string block, error;
        // The block must be in the stage before it is linked and played. A failure here ends the
        // level at once with its error, since it is not something another difficulty would answer.
        if (!buildDraft(stage, draft, block, error) ||
            !AuthorHost::writeText((stage / "Blocks" / (draft.name + ".json")).string(), block, error) ||
            !linkStage(stage, level, handMade, draft.name, openersOf(level), error)) {
            out.problem = error;
            return out;
        }
        // The idle bot first (its runs end soonest), then the casual bot; the skilled one only
        // for a draft the others let through.
        const LevelSummary idle = summaryOf(level, play(stage, data, level, BotKind::Idle, idleSeeds));
        trial.idle = idle.finishRate;
        // These say which way the next draft should go, not how this one was. A verdict other than
        // "kept" sets exactly one of them.
        bool easier = false, harder = false;
        LevelSummary casual, skilled;
        // One idle finish is enough to refuse a draft. The casual and skilled bots are then not
        // played and their rates stay at -1.
        if (idle.finished > 0) {
            trial.verdict = "idle bot finished";
            harder = true;
        } else {
            casual = summaryOf(level, play(stage, data, level, kCasualBot, o.seeds));
            trial.casual = casual.finishRate;
            // The tiny margin keeps a rate exactly on the edge inside the band despite rounding:
            // with target 0.5 and band 0.10, a rate of 0.6 still passes.
            if (casual.finishRate > out.target + o.band + 1e-9) trial.verdict = "too easy", harder = true;
            else if (casual.finishRate < out.target - o.band - 1e-9) trial.verdict = "too hard", easier = true;
            else {
                skilled = summaryOf(level, play(stage, data, level, BotKind::Skilled, skilledSeeds));
                trial.skilled = skilled.finishRate;
                // With the default 8 skilled runs, 7 finishes make 0.875 and fail, so all 8 must
                // finish.
                if (skilled.finishRate + 1e-9 < kSkilledShare) trial.verdict = "skilled bot failed", easier = true;
                else trial.verdict = "kept";
            }
        }
        out.trials.push_back(trial);
        // A draft that the idle bot finished has no casual rate and counts as a full miss of 1.
        const double miss = trial.casual < 0 ? 1 : std::fabs(trial.casual - out.target);
        // Besides the kept draft, this stores the one whose casual rate came nearest to the
        // target, so a refused level can still be reported with figures. On a tie the earlier
        // draft stays.
        if (trial.verdict == "kept" || (!out.kept && miss < nearest)) {
            nearest = miss;
            out.draft = draft;
            out.block = block;
            out.casual = casual;
            out.skilled = skilled;
            out.idle = idle;
        }
        if (trial.verdict == "kept") {
            out.kept = true;
            return out;
        }
        const double d = request.difficulty;
        // A draft the idle bot finished is treated as a casual rate of 1, the easiest possible.
        const double rate = trial.casual < 0 ? 1 : trial.casual;
        // The ends only move towards each other: lo rises and hi falls, each with the rate
        // measured there.
        if (harder && d > lo) lo = d, rateLo = rate;
        if (easier && d < hi) hi = d, rateHi = rate;
        double next;
        // Both ends are known, so the next value is taken on the straight line between their
        // rates. With lo 1.0 at 0.7, hi 1.4 at 0.2 and target 0.5, the share is 0.2 / 0.5 = 0.4
        // and the next difficulty 1.16. Keeping the share within 0.25 to 0.75 cuts off about a
        // quarter of the bracket or more each time, even when one rate lies close to the target.
        if (lo >= 0 && hi <= kMaxDifficulty) {
            const double share = rateLo > rateHi ? (rateLo - out.target) / (rateLo - rateHi) : 0.5;
            next = lo + (hi - lo) * std::clamp(share, 0.25, 0.75);
        } else {
            // About a point of casual finish rate per hundredth of difficulty.
            const double step = std::clamp(0.9 * std::fabs(rate - out.target), 0.05, 0.4);
            // With only one side known, the search steps on in the same direction. A casual rate
            // of 0.8 against a target of 0.5 gives a step of 0.27, so 1.0 becomes 1.27; steps stay
            // between 0.05 and 0.4.
            next = harder ? d + step : d - step;
        }
        // Rounded to thousandths, which also lets the comparison below recognise a value that did
        // not move.
        request.difficulty = std::clamp(std::round(next * 1000) / 1000, 0.0, kMaxDifficulty);
        // This happens at the ends of the range, for example when a draft at 3 is still too easy.
        if (request.difficulty == d) break;  // nowhere left to go
    }
    std::ostringstream why;
    // There is at least one trial here: --tries is at least 1, and a draft that cannot be built
    // returns before this point.
    const Trial& last = out.trials.back();
    why << "no draft in " << out.trials.size() << " tries met every rule; the last: " << last.verdict;
    out.problem = why.str();
    return out;
}

// A rate of -1 becomes null, so readers of the report do not take it for a number; outcomeFromJson
// turns null back into -1.
Json trialToJson(const Trial& t) {
    auto r = [](double v) { return v < 0 ? Json(nullptr) : Json(std::round(v * 1000) / 1000); };
    return {{"layout", t.layout}, {"difficulty", t.difficulty}, {"casual", r(t.casual)}, {"skilled", r(t.skilled)},
            {"idle", r(t.idle)}, {"verdict", t.verdict}};
}

// The finish rate is left out, because summaryFromJson works it out again from runs and finished.
// Times and mean hit points are rounded to one decimal.
Json summaryToJson(const LevelSummary& s) {
    return {{"runs", s.runs},
            {"finished", s.finished},
            {"meanTime", std::round(s.meanTime * 10) / 10},
            {"lowestHp", s.lowestHp},
            {"meanLowestHp", std::round(s.meanLowestHp * 10) / 10},
            {"meanFinalHp", std::round(s.meanFinalHp * 10) / 10},
            {"carLevel", s.carLevel}};
}

LevelSummary summaryFromJson(const Json& j) {
    LevelSummary s;
    s.runs = j.value("runs", 0);
    s.finished = j.value("finished", 0);
    // A bot that was not played has no runs; its rate is 0 here, so the report looks at `runs`
    // before it prints a rate.
    s.finishRate = s.runs ? double(s.finished) / s.runs : 0;
    s.meanTime = j.value("meanTime", 0.0);
    s.lowestHp = j.value("lowestHp", 0.f);
    s.meanLowestHp = j.value("meanLowestHp", 0.f);
    s.meanFinalHp = j.value("meanFinalHp", 0.f);
    s.carLevel = j.value("carLevel", 0);
    return s;
}

// Used for the file a child process leaves to its parent and, without the record and block texts,
// for results.json.
Json outcomeToJson(const LevelOutcome& l) {
    Json trials = Json::array();
    for (const Trial& t : l.trials) trials.push_back(trialToJson(t));
    return {{"level", l.level},   {"target", l.target},     {"kept", l.kept},          {"trials", trials},
            {"name", l.draft.name}, {"record", l.draft.recordText}, {"patterns", l.draft.patterns}, {"block", l.block},
            {"casual", summaryToJson(l.casual)}, {"skilled", summaryToJson(l.skilled)}, {"idle", summaryToJson(l.idle)},
            {"problem", l.problem}, {"blockGzipBytes", l.blockGzipBytes}, {"command", l.command}};
}

// Missing fields take their defaults, so an entry from results.json, which has neither record nor
// block, comes back with those two texts empty.
LevelOutcome outcomeFromJson(const Json& j) {
    LevelOutcome l;
    l.level = j.value("level", 0);
    l.target = j.value("target", 0.0);
    l.kept = j.value("kept", false);
    for (const Json& t : j.value("trials", Json::array())) {
        Trial trial;
        trial.layout = t.value("layout", 0);
        trial.difficulty = t.value("difficulty", 0.0);
        // A null or missing rate becomes -1 again, which means not played.
        for (auto [key, field] : {std::pair{"casual", &trial.casual}, {"skilled", &trial.skilled}, {"idle", &trial.idle}})
            *field = t.contains(key) && t[key].is_number() ? t[key].get<double>() : -1;
        trial.verdict = t.value("verdict", "");
        l.trials.push_back(trial);
    }
    l.draft.name = j.value("name", "");
    l.draft.recordText = j.value("record", "");
    l.draft.patterns = j.value("patterns", std::vector<std::string>());
    l.block = j.value("block", "");
    l.casual = summaryFromJson(j.value("casual", Json::object()));
    l.skilled = summaryFromJson(j.value("skilled", Json::object()));
    l.idle = summaryFromJson(j.value("idle", Json::object()));
    l.problem = j.value("problem", "");
    l.blockGzipBytes = j.value("blockGzipBytes", size_t(0));
    l.command = j.value("command", "");
    return l;
}

// A rate of 0.5625 prints as "56 %", and a negative one, for a bot that was not played, as "-".
std::string percent(double rate) { return rate < 0 ? "-" : std::to_string(int(std::lround(rate * 100))) + " %"; }

void printProgress(const LevelOutcome& l, size_t done, size_t total) {
    std::printf("level %d: target %s, %zu tries:", l.level, percent(l.target).c_str(), l.trials.size());
    for (const Trial& t : l.trials)
        std::printf(" [d %.2f: casual %s, skilled %s, idle %s]", t.difficulty, percent(t.casual).c_str(),
                    percent(t.skilled).c_str(), percent(t.idle).c_str());
    std::printf(" -> %s (%zu/%zu)\n", l.kept ? "kept" : ("refused: " + l.problem).c_str(), done, total);
    // Flushed so that each level shows up as soon as it ends, even when the output goes to a pipe.
    std::fflush(stdout);
}

// Makes every level: in this process with one job, else each level in a child process that
// leaves its outcome as JSON in `work`. Each level depends only on the options, never on the
// others or on the order they finish in.
bool makeAll(const GenerateOptions& o, const fs::path& content, const fs::path& work, const fs::path& openers,
             const std::vector<std::string>& handMade, std::vector<LevelOutcome>& outcomes) {
    const int count = o.last - o.first + 1;
    // Sized beforehand so that each result goes to the slot of its level, whatever order the
    // processes end in.
    outcomes.assign(size_t(count), {});
    // Gives a level its own copy of the content with this run's openers put in. An empty path
    // means failure, with the reason in `error`.
    auto stageFor = [&](int level, std::string& error) {
        const fs::path stage = work / ("stage-" + std::to_string(level));
        if (!makeStage(content, stage, error)) return fs::path();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(openers, ec)) {
            // The stage's file may be a link to the content's own: replace it, never write into it.
            const fs::path to = stage / "Blocks" / e.path().filename();
            // Removing a name that does not exist is no error, so this also works for openers the
            // content does not have yet.
            fs::remove(to, ec);
            fs::copy_file(e.path(), to, ec);
            if (ec) break;
        }
        if (ec) error = "cannot copy the openers into " + stage.string();
        return ec ? fs::path() : stage;
    };
    // Makes one level from stage to outcome and cleans up either way. A stage that cannot be made
    // becomes a refused outcome, so the other levels still run.
    auto makeOne = [&](int level) {
        std::string error;
        const fs::path stage = stageFor(level, error);
        LevelOutcome l;
        if (stage.empty()) l.level = level, l.target = targetFinishRate(level), l.problem = error;
        else l = makeLevel(o, level, stage, handMade);
        std::error_code ec;
        fs::remove_all(stage, ec);
        fs::remove_all(stage.string() + "-data", ec);
        return l;
    };
    if (o.jobs <= 1) {
        // With one job nothing is forked and the outcomes are used directly, without the trip
        // through JSON.
        for (int i = 0; i < count; ++i) {
            outcomes[size_t(i)] = makeOne(o.first + i);
            printProgress(outcomes[size_t(i)], size_t(i + 1), size_t(count));
        }
        return true;
    }
    bool ok = true;
    size_t done = 0;
    // The first function runs in the child, the other two in this process. The child cannot write
    // into `outcomes` here, so it leaves its result in level-N.json and exits with 0 only when
    // that was written. A refused level still exits with 0; a failed exit means there is no
    // outcome to read.
    const bool ran = runInProcesses(
        size_t(count), o.jobs,
        [&](size_t i) {
            const int level = o.first + int(i);
            const LevelOutcome l = makeOne(level);
            std::string error;
            return AuthorHost::writeText((work / ("level-" + std::to_string(level) + ".json")).string(),
                                         outcomeToJson(l).dump(), error)
                       ? 0
                       : 1;
        },
        [&](size_t i, bool succeeded) {
            // Levels may end in any order, so progress shows how many are finished, not the index.
            ++done;
            const int level = o.first + int(i);
            std::string text;
            const Json j = readText(work / ("level-" + std::to_string(level) + ".json"), text)
                               ? Json::parse(text, nullptr, false)
                               : Json();
            // A file that is missing or broken counts like a failed process: neither parses to an
            // object. The level is then reported as refused, with its number and target filled in
            // here.
            if (!succeeded || !j.is_object()) {
                outcomes[i].level = level;
                outcomes[i].target = targetFinishRate(level);
                outcomes[i].problem = "the process making it failed";
                ok = false;
            } else {
                outcomes[i] = outcomeFromJson(j);
            }
            printProgress(outcomes[i], done, size_t(count));
        },
        [&](size_t i) { commandError("generate", "cannot start a process for level " + std::to_string(o.first + int(i))); });
    return ran && ok;
}

// The generated levels present in the content (records LevelN from the first generated level
// on, without a gap), linked after the hand-made blocks: the block list gets the openers and
// the levels' blocks, the catalogue one entry per level. Hand-made entries and blocks stay as
// they are; every other line of both files too.
bool link(const fs::path& content, const std::vector<std::string>& handMade, int& lastLinked, std::string& error) {
    // The ids come from the same hand-made list the block list below starts with, so the two
    // agree.
    BlockIds ids{int(handMade.size())};
    // Counts up while the next record exists: with records 31, 32 and 34 on disk it stops at 32,
    // and 34 stays unlinked.
    lastLinked = kLastHandMadeLevel;
    while (fs::exists(content / "RoadMaps" / ("Level" + std::to_string(lastLinked + 1) + ".json"))) ++lastLinked;
    // Records keep the id the catalogue knows them by.
    auto fixId = [&](const std::string& name, int id) {
        const fs::path file = content / "RoadMaps" / (name + ".json");
        std::string text;
        if (!readText(file, text)) return error = file.string() + ": cannot be read", false;
        // Anchored to the start of the text, so only the record's own id changes and not an "id"
        // further in.
        const std::regex idField("^\\{\"id\": [0-9]+,");
        const std::string fixed = std::regex_replace(text, idField, "{\"id\": " + std::to_string(id) + ",",
                                                     std::regex_constants::format_first_only);
        // A record that already has the right id is not written again.
        return fixed == text || AuthorHost::writeText(file.string(), fixed, error);
    };
    std::vector<std::string> list = handMade;
    // Without any generated level the openers stay out as well, and the list is the hand-made one
    // again.
    if (lastLinked > kLastHandMadeLevel)
        for (int i = 0; i < kOpenerCount; ++i) {
            list.push_back("Blocks/LevelOpener" + std::to_string(i + 1));
            if (!fixId("LevelOpener" + std::to_string(i + 1), ids.opener(i))) return false;
        }
    // The list has to grow in the order BlockIds counts in, since a route names a block by its
    // position here.
    for (int level = kLastHandMadeLevel + 1; level <= lastLinked; ++level) {
        list.push_back("Blocks/Level" + std::to_string(level));
        if (!fixId("Level" + std::to_string(level), ids.level(level))) return false;
    }

    std::string scene;
    if (!readText(content / kPlayScene, scene)) return error = std::string(kPlayScene) + ": cannot be read", false;
    // The scene is edited as text, so everything outside this list keeps its bytes. The key must
    // be written with exactly this spacing, and the list ends at the first closing bracket after
    // it.
    const size_t key = scene.find("\"_Block\": [");
    // A failed search passes npos on to the next step, so the one test on `close` covers all
    // three.
    const size_t open = key == std::string::npos ? key : scene.find('[', key);
    const size_t close = open == std::string::npos ? open : scene.find(']', open);
    if (close == std::string::npos) return error = std::string(kPlayScene) + ": no \"_Block\" list", false;
    std::string items;
    for (size_t i = 0; i < list.size(); ++i) items += (i ? ", \"" : "\"") + list[i] + "\"";
    scene.replace(open + 1, close - open - 1, items);

    std::string text;
    LevelData data;
    if (!readText(content / kCatalogue, text) || !LevelData::Parse(text, data, error))
        return error = std::string(kCatalogue) + ": cannot be read: " + error, false;
    // The catalogue is written anew from its parsed entries, one line each with a level and its
    // route.
    std::string catalogue = "{\n  \"levelInfo\": [";
    bool first = true;
    auto entry = [&](int level, const std::vector<int>& route) {
        catalogue += std::string(first ? "\n" : ",\n") + "    {\"level\": " + std::to_string(level) + ", \"roadMapId\": [" +
                     routeText(route) + "]}";
        first = false;
    };
    // Entries of generated levels from an earlier run are skipped here and made again below with
    // current ids.
    for (const LevelInfo& info : data.levelInfo)
        if (info.level <= kLastHandMadeLevel) entry(info.level, info.roadMapId);
    for (int level = kLastHandMadeLevel + 1; level <= lastLinked; ++level) entry(level, ids.route(level));
    catalogue += "\n  ]\n}\n";
    // Both texts are ready before the first write, so a catalogue that cannot be parsed leaves the
    // scene unchanged.
    return AuthorHost::writeText((content / kPlayScene).string(), scene, error) &&
           AuthorHost::writeText((content / kCatalogue).string(), catalogue, error);
}

size_t gzipSize(const std::string& text) {
    // compressBound gives the largest size the result can have; compress2 then sets `size` to the
    // real one.
    uLongf size = compressBound(uLong(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  uLong(text.size()), 9) != Z_OK)
        return 0;
    // The zlib wrapper takes 2 + 4 = 6 bytes and a plain gzip one 10 + 8 = 18, so 1006 bytes from
    // zlib count as 1018.
    return size + 18 - 6;  // a gzip member's header and trailer instead of zlib's
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Writes curve.png, generation.md and results.json from outcomes that may come from several runs.
// A level counts as linked only when it was kept and lies before the first gap; only then does it
// get a route.
bool writeGenerationReport(const GenerateOptions& o, const std::string& command, double wallSeconds,
                           const std::vector<LevelOutcome>& outcomes, const std::vector<size_t>& openerGzip,
                           const BlockIds& ids, int lastLinked, std::string& error) {
    std::ostringstream md;
    int kept = 0;
    for (const LevelOutcome& l : outcomes) kept += l.kept;
    size_t openerBytes = 0;
    for (size_t s : openerGzip) openerBytes += s;
    // Levels carried over from an earlier report keep the command that made them; each different
    // command is listed once, in level order.
    std::vector<std::string> commands;
    for (const LevelOutcome& l : outcomes)
        if (!l.command.empty() && std::find(commands.begin(), commands.end(), l.command) == commands.end())
            commands.push_back(l.command);
    md << "# Generated levels\n\n" << kept << " of " << outcomes.size() << " levels kept. The last run, `" << command
       << "`, took " << fixed(wallSeconds, 0) << " s of wall time.";
    if (commands.size() > 1) {
        md << " The levels were made by these commands (each level's own is in results.json):";
        for (const std::string& c : commands) md << " `" << c << "`;";
    }
    md << "\n\n"
       << "Each draft is played by the idle bot first (" << idleSeedsOf(o) << " seeds), then the casual bot (" << o.seeds
       << " seeds), then the skilled bot (" << skilledSeedsOf(o)
       << " seeds) once the casual rate is in its band. A draft is kept when "
       << "the casual bot's finish rate lies within " << int(std::lround(o.band * 100))
       << " points of the target, the skilled bot finishes at least " << int(kSkilledShare * 100)
       << " % and the idle bot none. The target falls from " << percent(targetFinishRate(kLastHandMadeLevel + 1))
       << " at level " << kLastHandMadeLevel + 1 << "; every " << kBreatherEvery << "th level is a breather. "
       << "Driving time: the casual bot's mean from the car's release to the final gate (finished runs). "
       << "Size: the level's own block gzipped (the " << kOpenerCount << " shared openers are "
       << fixed(openerBytes / 1024.0, 1) << " KB gzipped together).\n\n"
       << "| Level | Route | Target | Casual | Skilled | Idle | Tries | Difficulty | Driving time (s) | Casual lowest HP (mean) "
          "| Size (KB gz) | Patterns | Result |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const LevelOutcome& l : outcomes) {
        // For a kept level the last trial is the kept draft, because makeLevel stops there.
        const double d = l.trials.empty() ? 0 : l.trials.back().difficulty;
        std::string patterns;
        for (const std::string& p : l.draft.patterns) patterns += (patterns.empty() ? "" : ", ") + p;
        const bool linked = l.kept && l.level <= lastLinked;
        // The cells have to follow the columns of the table head above, in the same order and
        // number.
        md << "| " << l.level << (isBreatherLevel(l.level) ? " (breather)" : "") << " | "
           << (linked ? routeText(ids.route(l.level)) : "-") << " | " << percent(l.target) << " | "
           << (l.casual.runs ? percent(l.casual.finishRate) : "-") << " | "
           << (l.skilled.runs ? percent(l.skilled.finishRate) : "-") << " | " << (l.idle.runs ? percent(l.idle.finishRate) : "-")
           << " | " << l.trials.size() << " | " << fixed(d, 2) << " | "
           << (l.casual.finished ? fixed(l.casual.meanTime, 1) : "-") << " | "
           << (l.casual.runs ? fixed(l.casual.meanLowestHp, 0) : "-") << " | "
           << (l.blockGzipBytes ? fixed(l.blockGzipBytes / 1024.0, 1) : "-") << " | " << patterns << " | "
           << (l.kept ? (linked ? "kept" : "kept, not linked (an earlier level is missing)") : "refused: " + l.problem)
           << " |\n";
    }
    md << "\n## Tries\n\nEvery draft in the order tried: layout, difficulty, the finish rates (casual / skilled / idle; "
          "`-`: not played) and the verdict.\n\n";
    for (const LevelOutcome& l : outcomes) {
        md << "- Level " << l.level << ":";
        for (const Trial& t : l.trials)
            md << " [" << t.layout << ", " << fixed(t.difficulty, 2) << ": " << percent(t.casual) << " / " << percent(t.skilled)
               << " / " << percent(t.idle) << ", " << t.verdict << "]";
        md << "\n";
    }
    // The next run reads this back to carry over the levels it does not make itself, so its keys
    // have to match outcomeFromJson.
    Json results = {{"command", command}, {"seeds", o.seeds}, {"band", o.band}, {"levels", Json::array()}};
    for (const LevelOutcome& l : outcomes) {
        Json j = outcomeToJson(l);
        // The two long texts are dropped; for a kept level they are in the content folder.
        j.erase("record");
        j.erase("block");
        // Recorded for readers only. It is worked out anew in every report and not read back.
        if (l.kept && l.level <= lastLinked) j["route"] = ids.route(l.level);
        results["levels"].push_back(j);
    }
    std::error_code ec;
    fs::create_directories(o.reportDir, ec);
    // A rate of -1 marks a bot without runs, so it is not mistaken for a finish rate of zero.
    std::vector<CurvePoint> curve;
    for (const LevelOutcome& l : outcomes)
        curve.push_back({l.level, l.target, l.casual.runs ? l.casual.finishRate : -1,
                         l.skilled.runs ? l.skilled.finishRate : -1});
    md << "\n![The casual bot's finish rate against its target](curve.png)\n";
    // The chain stops at the first failure, so `error` belongs to the step that failed.
    return drawCurveChart((fs::path(o.reportDir) / "curve.png").string(), curve, o.band, error) &&
           AuthorHost::writeText((fs::path(o.reportDir) / "generation.md").string(), md.str(), error) &&
           AuthorHost::writeText((fs::path(o.reportDir) / "results.json").string(), results.dump(1) + "\n", error);
}

}  // namespace

// Works in stages: read the options, check the content, build the openers, make the levels in a
// working folder, write the results, link them and report. The content is not written before
// makeAll has returned, so an interrupted generation leaves it as it was.
int generateCommand(const AuthorArgs& args) {
    GenerateOptions o;
    if (int code = readOptions(args, o)) return code < 0 ? 0 : code;
    const auto started = std::chrono::steady_clock::now();
    // Reading and writing use the same folder, so a folder given by --out must already hold a play
    // scene and a catalogue.
    const fs::path content = o.out.empty() ? fs::path(engine::defaultContentDir()) : fs::path(o.out);
    engine::log::setQuiet(true);
    std::string error;
    std::vector<std::string> handMade;
    if (!handMadeBlocks(content, handMade, error)) return commandError("generate", error);
    // Taken from the hand-made list before anything is written. link() and the report count with
    // the same number, so records, block list and routes agree.
    const BlockIds ids{int(handMade.size())};
    int lastLinked = 0;
    // Relinking needs neither a working folder nor the catalogue check below, so it ends here.
    if (o.relink) {
        if (!link(content, handMade, lastLinked, error)) return commandError("generate", error);
        std::printf("linked levels %d..%d\n", kLastHandMadeLevel + 1, lastLinked);
        return 0;
    }
    {
        std::string text;
        LevelData data;
        if (!readText(content / kCatalogue, text) || !LevelData::Parse(text, data, error))
            return commandError("generate", std::string(kCatalogue) + ": cannot be read: " + error);
        int handMadeLevels = 0;
        // Counts the entries up to the last hand-made level. Generated levels are placed right
        // after these, so a short catalogue is refused before any work is done.
        for (const LevelInfo& info : data.levelInfo) handMadeLevels += info.level <= kLastHandMadeLevel;
        if (handMadeLevels < kLastHandMadeLevel)
            return commandError("generate", std::string(kCatalogue) + " has " + std::to_string(handMadeLevels) +
                                                " hand-made levels; generated levels follow level " +
                                                std::to_string(kLastHandMadeLevel));
    }

    // Drafts are played in folders of their own outside the content, so nothing half-made is
    // ever seen there.
    char pattern[] = "/tmp/gatecrash-generate-XXXXXX";
    // mkdtemp fills in the pattern itself and returns a pointer to it, or null on failure.
    const char* made = mkdtemp(pattern);
    if (!made) return commandError("generate", "cannot make a working folder");
    const fs::path work(made);
    const fs::path openers = work / "openers";
    std::error_code ec;
    fs::create_directories(openers, ec);

    // The openers: the same for every level, built first.
    std::vector<Draft> openerDrafts;
    std::vector<std::string> openerBlocks;
    std::vector<size_t> openerGzip;
    for (int i = 0; i < kOpenerCount; ++i) {
        Draft d = draftOpener(i, o.seed);
        std::string block;
        // The openers are built with the real content as template source, but the result goes only
        // to the working folder. makeAll copies it from there into each stage.
        if (!buildDraft(content, d, block, error) ||
            !AuthorHost::writeText((openers / (d.name + ".json")).string(), block, error)) {
            // This return skips the cleanup after makeAll, so the working folder is removed here.
            fs::remove_all(work, ec);
            return commandError("generate", error);
        }
        openerGzip.push_back(gzipSize(block));
        openerDrafts.push_back(d);
        openerBlocks.push_back(block);
    }

    std::vector<LevelOutcome> outcomes;
    const bool allRan = makeAll(o, content, work, openers, handMade, outcomes);
    // The outcomes hold the record and block texts, so the stages are no longer needed from here
    // on.
    fs::remove_all(work, ec);

    // Kept levels are written; a refused one is taken out, so that no older draft of it ships.
    bool ok = allRan;
    // The openers are replaced only when some level was kept; a run that keeps none leaves the
    // openers on disk as they are.
    const bool anyKept = std::any_of(outcomes.begin(), outcomes.end(), [](const LevelOutcome& l) { return l.kept; });
    // `ok` stands last in the chain so that the writes are still tried after an earlier failure.
    // With `ok` first, one failed file would stop the rest from being written.
    for (int i = 0; anyKept && i < kOpenerCount; ++i)
        ok = AuthorHost::writeText((content / "RoadMaps" / (openerDrafts[size_t(i)].name + ".json")).string(),
                                   withId(openerDrafts[size_t(i)].recordText, ids.opener(i)), error) &&
             AuthorHost::writeText((content / "Blocks" / (openerDrafts[size_t(i)].name + ".json")).string(),
                                   openerBlocks[size_t(i)], error) &&
             ok;
    for (const LevelOutcome& l : outcomes) {
        const std::string name = "Level" + std::to_string(l.level);
        if (l.kept) {
            // The draft's id 0 is replaced by the level's place in the block list, counted as if
            // every level before it were present.
            ok = AuthorHost::writeText((content / "RoadMaps" / (name + ".json")).string(),
                                       withId(l.draft.recordText, ids.level(l.level)), error) &&
                 AuthorHost::writeText((content / "Blocks" / (name + ".json")).string(), l.block, error) && ok;
        } else {
            ok = false;
            // The error code is ignored, since removing a file that is not there is the usual case
            // for a new level.
            fs::remove(content / "RoadMaps" / (name + ".json"), ec);
            fs::remove(content / "Blocks" / (name + ".json"), ec);
            std::fprintf(stderr, "gatecrash-author generate: level %d refused: %s\n", l.level, l.problem.c_str());
        }
    }
    // Holds the message of a failed write, if there was one. The run still goes on to link and
    // report what is on disk.
    if (!error.empty()) std::fprintf(stderr, "gatecrash-author generate: %s\n", error.c_str());
    // Levels after a gap stay on disk unlinked: a later run that fills the gap links them.
    if (!link(content, handMade, lastLinked, error)) return commandError("generate", error);
    // If 31 to 35 were asked for and 33 was refused, lastLinked is 32 and the message names 33..35
    // as not linked and 33 as missing.
    if (lastLinked < o.last)
        std::fprintf(stderr, "gatecrash-author generate: levels %d..%d are not linked: level %d is missing\n",
                     lastLinked + 1, o.last, lastLinked + 1);

    std::ostringstream command;
    // Lists the options that shape the levels. Folders and the number of jobs are left out,
    // because the results do not depend on them.
    command << "gatecrash-author generate --levels " << o.first << ".." << o.last << " --seed " << o.seed << " --seeds "
            << o.seeds << " --tries " << o.tries << " --band " << int(std::lround(o.band * 100)) << " --length " << o.length;
    if (o.difficultySet) command << " --difficulty " << o.difficulty;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Done before older outcomes are added, so those keep their own command and size.
    for (LevelOutcome& l : outcomes) {
        l.command = command.str();
        l.blockGzipBytes = l.block.empty() ? 0 : gzipSize(l.block);
    }
    // The report covers every generated level: this run's, and the others from the report before.
    {
        std::string text;
        // A missing or broken earlier report parses to something that is no object, and the new
        // one then covers this run only.
        const Json before = readText(fs::path(o.reportDir) / "results.json", text) ? Json::parse(text, nullptr, false) : Json();
        if (before.is_object() && before.contains("levels") && before["levels"].is_array())
            for (const Json& j : before["levels"]) {
                LevelOutcome l = outcomeFromJson(j);
                // Levels inside this run's range are replaced by its results, and a level whose
                // record has gone from the content is dropped from the report.
                if (l.level > kLastHandMadeLevel && (l.level < o.first || l.level > o.last) &&
                    fs::exists(content / "RoadMaps" / ("Level" + std::to_string(l.level) + ".json")))
                    outcomes.push_back(l);
            }
        // Older levels were appended at the end, so the list is sorted again to give the table,
        // the tries and the curve in level order.
        std::sort(outcomes.begin(), outcomes.end(), [](const LevelOutcome& a, const LevelOutcome& b) { return a.level < b.level; });
    }
    if (!writeGenerationReport(o, command.str(), wall, outcomes, openerGzip, ids, lastLinked, error))
        return commandError("generate", error);
    std::printf("report: %s/generation.md (%.1f s); levels %d..%d linked\n", o.reportDir.c_str(), wall,
                kLastHandMadeLevel + 1, lastLinked);
    // Zero needs every process to have worked, every level to be kept and every file to be
    // written. A refused level gives 1 although the others are written and linked up to the gap.
    return ok ? 0 : 1;
}
