#include <gtest/gtest.h>

#include "game/levels/director_fixture.h"
#include "game/ui/GamePlayUIManager.h"

using namespace director_test;

namespace {
struct ScreensTest : DirectorTest {
    GamePlayUIManager* ui = nullptr;
    void buildWithScreens() {
        extraObjects.push_back({{"name", "Screens"},
                                {"components", {{{"type", "GamePlayUIManager"}, {"_LoadingCanvas", "Overlay"},
                                                 {"_WinScreen", "Screens/Win"}, {"_LoseScreen", "Screens/Lose"}}}},
                                {"children", {{{"name", "Win"}, {"active", false}}, {{"name", "Lose"}, {"active", false}}}}});
        buildAndSettle();
        ui = GamePlayUIManager::_Instance.get();
        ASSERT_NE(ui, nullptr);
    }
};
}  // namespace

// The watch-ads button starts the next run with the second car; the run after that with the first.
TEST_F(ScreensTest, WatchAdsNextLevelStartsOneRunWithTheSecondCar) {
    buildWithScreens();
    ui->ShowWinPopup();
    EXPECT_NE(g.host.find("Win"), nullptr);
    ui->Action_BtnWatchAdsWinLv();
    EXPECT_EQ(gm->_StartCar, 1);
    run(2.3f);  // the overlay is still fading in or holding: no level change yet
    EXPECT_EQ(gm->_ShowLevel, 1);
    EXPECT_NE(g.host.find("Win"), nullptr);
    run(0.2f);
    EXPECT_EQ(gm->_ShowLevel, 2);
    EXPECT_EQ(g.host.find("Win"), nullptr);
    run(0.7f);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 1);
    EXPECT_EQ(gm->_StartCar, 0);

    ui->Action_BtnNextLv();
    run(3.2f);
    EXPECT_EQ(gm->_ShowLevel, 3);
    ASSERT_NE(gm->MainCar(), nullptr);
    EXPECT_EQ(gm->MainCar()->CurrentLevel(), 0);
}

TEST_F(ScreensTest, TryAgainHidesTheLoseScreenAndReplaysTheLevel) {
    buildWithScreens();
    ui->ShowLosePopup();
    EXPECT_NE(g.host.find("Lose"), nullptr);
    ui->Action_BtnTryAgain();
    run(3.2f);
    EXPECT_EQ(g.host.find("Lose"), nullptr);
    EXPECT_EQ(gm->_ShowLevel, 1);
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), 1);
    EXPECT_NE(gm->MainCar(), nullptr);
    EXPECT_TRUE(gm->AllowContact());
}
