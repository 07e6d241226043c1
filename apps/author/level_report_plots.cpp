// The validator's charts, drawn with PLplot's PNG (cairo) device.
#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/author/level_report.h"

namespace {

// Palette entries of the charts (PLplot's colour map 0).
enum Colour { kBackground = 0, kInk = 1, kFinished = 2, kUnfinished = 3, kBar = 4, kMean = 5, kGrid = 6, kIdle = 7 };

// Each bot's colour in the side-by-side charts.
int botColour(const std::string& bot) { return bot == "idle" ? kIdle : bot == "casual" ? kMean : kBar; }

// Starts a chart of w x h pixels on the PNG device; every chart ends with plend().
void beginChart(const std::string& file, int w, int h) {
    // PLplot takes the device, file name and page size at plinit, so they have to be set before
    // it. The colours come first too, because the page is cleared to entry 0, which would
    // otherwise be PLplot's own default background.
    plsdev("pngcairo");
    plsfnam(file.c_str());
    plspage(0, 0, w, h, 0, 0);
    plscol0(kBackground, 255, 255, 255);
    plscol0(kInk, 30, 30, 30);
    plscol0(kFinished, 40, 150, 80);
    plscol0(kUnfinished, 210, 50, 50);
    plscol0(kBar, 70, 120, 200);
    plscol0(kMean, 230, 150, 30);
    plscol0(kGrid, 200, 200, 200);
    plscol0(kIdle, 140, 140, 140);
    plinit();
}

// PLplot's drawing calls return no status, so the check is made on the file itself once plend()
// has closed it. On failure file_size returns the largest possible number, which is above 0; the
// test of ec is what turns a missing file into an error.
bool written(const std::string& file, std::string& error) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 0 && !ec) return true;
    error = "PLplot wrote no picture to " + file;
    return false;
}

bool drawHpByDistance(const std::string& file, const std::vector<LevelRuns>& levels, std::string& error) {
    const int n = int(levels.size());
    // Up to six charts go in a row, and the row count is rounded up: 14 levels give 6 columns and
    // (14 + 5) / 6 = 3 rows, a picture of 1800 x 600 pixels.
    const int cols = std::min(n, 6), rows = (n + cols - 1) / cols;
    beginChart(file, 300 * cols, 200 * rows);
    plssub(cols, rows);
    plschr(0, 0.55);
    for (const LevelRuns& l : levels) {
        // These are the smallest axis ranges. They grow to the longest distance and highest hit
        // points among the level's runs, so the runs of one level share a scale, and a level
        // without samples still gets a window of non-zero size.
        double length = 100, top = 150;
        for (const RunResult& r : l.runs)
            for (const auto& [z, hp] : r.hpByDistance) length = std::max(length, double(z)), top = std::max(top, double(hp));
        // Moves on to the next cell of the grid set by plssub, so the order of the levels is the
        // order of the charts.
        pladv(0);
        plvpor(0.14, 0.96, 0.2, 0.86);
        // The top is rounded up to a multiple of 25: a highest value of 160 gives 175.
        plwind(0, length, 0, std::ceil(top / 25) * 25);
        plcol0(kGrid);
        // The grid goes down first so that the frame and the run lines are drawn over it.
        plbox("g", 0, 0, "g", 50, 0);
        plcol0(kInk);
        plbox("bcnst", 0, 0, "bcnstv", 50, 0);
        pllab("distance", "hit points", ("Level " + std::to_string(l.level)).c_str());
        for (const RunResult& r : l.runs) {
            std::vector<PLFLT> x, y;
            for (const auto& [z, hp] : r.hpByDistance) x.push_back(z), y.push_back(hp);
            // A run may carry no hit points by distance; it has no line to draw and is passed
            // over.
            if (x.empty()) continue;
            plcol0(r.finished ? kFinished : kUnfinished);
            plline(PLINT(x.size()), x.data(), y.data());
        }
    }
    plend();
    return written(file, error);
}

// Levels along x, one value each, on a frame with level numbers as ticks.
void levelAxes(const std::vector<LevelRuns>& levels, double top, const char* yLabel, const char* title) {
    // Half a level of margin on both sides keeps the first and last bars inside the frame: levels
    // 1 to 14 give an axis from 0.5 to 14.5. The list must not be empty and must run in ascending
    // order, since the range is taken from its two ends.
    const double first = levels.front().level - 0.5, last = levels.back().level + 0.5;
    plcol0(kInk);
    plenv(first, last, 0, top, 0, 0);
    plcol0(kGrid);
    plbox("", 0, 0, "g", 0, 0);
    plcol0(kInk);
    pllab("level", yLabel, title);
}

// A legend of the bots' colours in one line just above the frame, at its right end.
void botLegend(const std::vector<BotLevels>& bots) {
    for (size_t b = 0; b < bots.size(); ++b) {
        plcol0(botColour(bots[b].bot));
        // The names are right-aligned and set 0.12 of the frame's width apart. With three bots
        // they end at 0.76, 0.88 and 1.0, so the last one meets the frame's right edge.
        plmtex("t", 0.6, 1.0 - 0.12 * double(bots.size() - 1 - b), 1.0, (bots[b].bot + " bot").c_str());
    }
}

bool drawFinishRate(const std::string& file, const std::vector<BotLevels>& bots, std::string& error) {
    const std::vector<LevelRuns>& levels = bots.front().levels;
    beginChart(file, 1000, 400);
    levelAxes(levels, 100, "finished runs (%)", "Finish rate by level");
    // The bots share 0.8 of a level's width. With two bots a slot is 0.4 wide, so at level 5 the
    // slots start at 4.6 and 5.0; a bar fills 0.9 of its slot, which leaves a gap between
    // neighbours.
    const double width = 0.8 / double(bots.size());
    for (size_t b = 0; b < bots.size(); ++b) {
        plcol0(botColour(bots[b].bot));
        for (const LevelRuns& l : bots[b].levels) {
            const double rate = std::max(1.0, 100 * summarise(l).finishRate);  // a sliver shows a zero
            const double x0 = l.level - 0.4 + width * double(b);
            PLFLT x[4] = {x0, x0, x0 + width * 0.9, x0 + width * 0.9};
            PLFLT y[4] = {0, rate, rate, 0};
            plfill(4, x, y);
        }
    }
    botLegend(bots);
    plend();
    return written(file, error);
}

// One line per bot of a number per level; levels where `value` gives NaN (nothing to show) break
// the line.
bool drawPerBotLines(const std::string& file, const std::vector<BotLevels>& bots, const char* yLabel, const char* title,
                     float (*value)(const LevelSummary&), std::string& error) {
    // The scale has to be known before the axes are drawn, so a first pass over the summaries
    // finds the highest value. NaN is kept out of the maximum, and the axis reaches at least 125.
    double top = 125;
    for (const BotLevels& b : bots)
        for (const LevelRuns& l : b.levels)
            if (const float v = value(summarise(l)); !std::isnan(v)) top = std::max(top, double(v));
    beginChart(file, 1000, 400);
    levelAxes(bots.front().levels, std::ceil(top / 25) * 25, yLabel, title);
    for (const BotLevels& b : bots) {
        plcol0(botColour(b.bot));
        std::vector<PLFLT> x, y;
        // Draws the points gathered so far and empties the lists. A stretch of one point gets just
        // its marker, so with values at levels 1, 2 and 4 and NaN at 3, a line joins 1 and 2 and
        // level 4 stands alone.
        auto flush = [&] {
            if (x.size() > 1) plline(PLINT(x.size()), x.data(), y.data());
            if (!x.empty()) plpoin(PLINT(x.size()), x.data(), y.data(), 17);
            x.clear(), y.clear();
        };
        for (const LevelRuns& l : b.levels) {
            const float v = value(summarise(l));
            if (std::isnan(v)) flush();
            else x.push_back(l.level), y.push_back(v);
        }
        // The last stretch has no NaN after it to end it, so it is drawn here.
        flush();
    }
    botLegend(bots);
    plend();
    return written(file, error);
}

}  // namespace

bool drawCurveChart(const std::string& file, const std::vector<CurvePoint>& points, double band, std::string& error) {
    // Nothing to plot counts as success, and no file is written.
    if (points.empty()) return true;
    beginChart(file, 1200, 500);
    plcol0(kInk);
    plenv(points.front().level - 0.5, points.back().level + 0.5, 0, 100, 0, 0);
    plcol0(kGrid);
    plbox("", 0, 0, "g", 0, 0);
    plcol0(kInk);
    pllab("level", "finished runs (%)", "Casual bot's finish rate against its target");
    plcol0(botColour("casual"));
    for (const CurvePoint& p : points) {
        // A negative rate means not played and gets no bar, while a rate of 0 is a real result.
        // The bars are drawn before the lines and dots, which would otherwise be hidden behind
        // them.
        if (p.casual < 0) continue;
        PLFLT x[4] = {p.level - 0.35, p.level - 0.35, p.level + 0.35, p.level + 0.35};
        PLFLT y[4] = {0, 100 * p.casual, 100 * p.casual, 0};
        plfill(4, x, y);
    }
    std::vector<PLFLT> x, target, low, high, skilled, skilledX;
    for (const CurvePoint& p : points) {
        x.push_back(p.level);
        target.push_back(100 * p.target);
        // The band is cut to 0..100 %: a target of 0.95 with a band of 0.1 gives 85 to 100 instead
        // of 105.
        low.push_back(100 * std::max(0.0, p.target - band));
        high.push_back(100 * std::min(1.0, p.target + band));
        if (p.skilled >= 0) skilledX.push_back(p.level), skilled.push_back(100 * p.skilled);
    }
    plcol0(kInk);
    plline(PLINT(x.size()), x.data(), target.data());
    // A negative distance from the edge puts the text inside the frame.
    plmtex("b", -1.5, 0.02, 0, "target, and its band (dashed)");
    pllsty(2);
    plline(PLINT(x.size()), x.data(), low.data());
    plline(PLINT(x.size()), x.data(), high.data());
    // The line style stays in force until changed, so it goes back to solid after the dashed band.
    pllsty(1);
    plcol0(botColour("skilled"));
    plpoin(PLINT(skilledX.size()), skilledX.data(), skilled.data(), 17);
    plmtex("t", -1.5, 0.02, 0, "dots: skilled bot");
    plend();
    return written(file, error);
}

bool drawPlots(const std::string& dir, const std::vector<BotLevels>& bots, std::string& error) {
    // The side-by-side charts take their level axis from the first bot, so without its levels
    // there is nothing to draw, and that is no error.
    if (bots.empty() || bots.front().levels.empty()) return true;
    const std::filesystem::path base(dir);
    for (const BotLevels& b : bots)
        if (!drawHpByDistance((base / ("hp_by_distance_" + b.bot + ".png")).string(), b.levels, error)) return false;
    // The && chain stops at the first chart that fails, leaving its message in error. In the last
    // chart a level with no finished run gives NaN, which breaks the line where a 0 would look
    // like a measured value.
    return drawFinishRate((base / "finish_rate.png").string(), bots, error) &&
           drawPerBotLines((base / "lowest_hp.png").string(), bots, "hit points", "Mean of each run's lowest hit points",
                           [](const LevelSummary& s) { return s.meanLowestHp; }, error) &&
           drawPerBotLines((base / "hp_left.png").string(), bots, "hit points",
                           "Hit points left at the final gate (mean of finished runs)",
                           [](const LevelSummary& s) { return s.finished ? s.meanFinalHp : NAN; }, error);
}
