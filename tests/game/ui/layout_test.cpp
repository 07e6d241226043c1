// Every screen of the play scene lays out without overlap on portrait phones, tablets and
// landscape windows: read from the UI layout itself, screen size by screen size.
#include <gtest/gtest.h>

#include <memory>

#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "support/game_host.h"

namespace {

struct Size {
    int w, h;
};
// Portrait phones (360 x 640 to 430 x 932), the default desktop window, tablets both ways,
// landscape windows.
const Size kSizes[] = {{360, 640},  {375, 667},  {390, 844},  {412, 915},  {430, 932}, {522, 928},
                       {768, 1024}, {810, 1080}, {1024, 1366}, {1024, 768}, {700, 420}, {600, 400},
                       {1280, 720}, {1920, 1080}};

// Elements shown together; the first word of each path is a root object of the scene.
const std::vector<std::vector<std::string>> kScreens = {
    {"HUD/TxtHp", "HUD/TxtLv", "HUD/ExpBar", "HUD/Warning", "PauseMenu/PauseButton", "PauseMenu/Notice",
     "PlayGuide/Progress", "PlayGuide/StartHint", "PlayGuide/LevelUpBanner", "CoinHud/Counter",
     "EquipmentHud/Armour", "EquipmentHud/FrontSaw", "EquipmentHud/Saws", "EquipmentHud/Launcher",
     "EquipmentHud/Drone"},
    {"UIManager/WinScreen/Title", "UIManager/WinScreen/CarIcon", "UIManager/WinScreen/BtnPlain",
     "UIManager/WinScreen/BtnWatchAds", "UIManager/WinScreen/Coins", "UIManager/WinScreen/BtnGarage"},
    {"UIManager/LoseScreen/Title", "UIManager/LoseScreen/CarIcon", "UIManager/LoseScreen/BtnPlain",
     "UIManager/LoseScreen/BtnWatchAds"},
    {"PauseMenu/Panel/Title", "PauseMenu/Panel/BtnResume", "PauseMenu/Panel/BtnMusic", "PauseMenu/Panel/BtnSound",
     "PauseMenu/Panel/BtnVibration", "PauseMenu/Panel/BtnScreenShake", "PauseMenu/Panel/BtnRestart",
     "PauseMenu/Panel/BtnGarage"},
    {"LoadingCanvas/Icon"},
    {"Garage/Panel/Title", "Garage/Panel/Purse", "Garage/Panel/Grid/Tile0", "Garage/Panel/Grid/Tile1",
     "Garage/Panel/Grid/Tile2", "Garage/Panel/Grid/Tile3", "Garage/Panel/Grid/Tile4", "Garage/Panel/Grid/Tile5",
     "Garage/Panel/Grid/Tile6", "Garage/Panel/Grid/Tile7", "Garage/Panel/Grid/Tile8", "Garage/Panel/Notice",
     "Garage/Panel/BtnBack"},
};

// The coin widgets also stay clear of the screens drawn with them: the HUD's top bar stays,
// dimmed, under the end screens and the pause menu (the hints and banners of the HUD come and
// go; the garage covers everything under it).
const std::vector<std::string> kHudTopBar = {"HUD/TxtHp", "HUD/TxtLv", "HUD/ExpBar", "PauseMenu/PauseButton",
                                             "PlayGuide/Progress", "CoinHud/Counter"};
const std::vector<std::pair<std::string, std::vector<const std::vector<std::string>*>>> kCoinWidgets = {
    {"CoinHud/Counter", {&kScreens[1], &kScreens[2], &kScreens[3]}},
    {"UIManager/WinScreen/Coins", {&kHudTopBar}},
    {"UIManager/WinScreen/BtnGarage", {&kHudTopBar}},
    {"PauseMenu/Panel/BtnGarage", {&kHudTopBar}},
};

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A generous width for a line of DejaVu Sans at `pixels`: capitals of the bold face run to
// about 0.7 of the line height.
float textWidth(const std::string& line, float pixels, bool bold) {
    return float(line.size()) * pixels * (bold ? 0.7f : 0.6f);
}

}  // namespace

TEST(LayoutTest, NoScreenOverlapsOrLeavesTheWindowAtAnySize) {
    testing_support::GameHost g(true);
    ASSERT_TRUE(g.host.loadScene("2.GamePlayScene"));
    g.host.runFrame(0.02f);
    auto at = [&](const std::string& path) { return testing_support::objectAt(g.host, path); };
    // The warning is laid out open, as it shows.
    at("HUD/Warning")->node().setLocalScale({1, 1, 1});

    for (const Size& size : kSizes) {
        engine::pointer().screenWidth = size.w;
        engine::pointer().screenHeight = size.h;
        const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h);
        for (const auto& screen : kScreens) {
            std::vector<engine::Rect> rects;
            for (const std::string& path : screen) {
                SCOPED_TRACE(where + " " + path);
                engine::SceneObject* o = at(path);
                ASSERT_NE(o, nullptr);
                auto* rect = o->getComponent<engine::UiRect>();
                ASSERT_NE(rect, nullptr);
                const engine::Rect r = rect->screenRect();
                EXPECT_GE(r.x, -0.5f);
                EXPECT_GE(r.y, -0.5f);
                EXPECT_LE(r.x + r.width, float(size.w) + 0.5f);
                EXPECT_LE(r.y + r.height, float(size.h) + 0.5f);
                for (size_t i = 0; i < rects.size(); ++i)
                    EXPECT_FALSE(overlap(r, rects[i])) << "overlaps " << screen[i];
                rects.push_back(r);
                for (const auto& [widget, others] : kCoinWidgets) {
                    if (widget != path) continue;
                    for (const std::vector<std::string>* other : others)
                        for (const std::string& below : *other) {
                            if (below == widget) continue;
                            const engine::Rect b = at(below)->getComponent<engine::UiRect>()->screenRect();
                            EXPECT_FALSE(overlap(r, b)) << "overlaps " << below;
                        }
                }

                // Its text (on it or on its children) fits it and can be read.
                const float scale = rect->canvas()->scale();
                std::vector<engine::TextLabel*> labels = o->getComponentsInChildren<engine::TextLabel>(true);
                for (engine::TextLabel* label : labels) {
                    const float pixels = label->fontSize() * scale;
                    EXPECT_GE(pixels, 11.f) << "text too small: " << label->text();
                    const engine::Rect box = label->object().getComponent<engine::UiRect>()->screenRect();
                    size_t start = 0;
                    const std::string& text = label->text();
                    for (size_t end; start <= text.size(); start = end + 1) {
                        end = text.find('\n', start);
                        if (end == std::string::npos) end = text.size();
                        EXPECT_LE(textWidth(text.substr(start, end - start), pixels, label->bold()), box.width + 1.f)
                            << "\"" << text << "\" runs out of its box";
                    }
                }
            }
        }
    }
}
