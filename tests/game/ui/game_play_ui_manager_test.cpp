#include <gtest/gtest.h>

#include "game/levels/director_fixture.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"

using namespace director_test;

namespace {
struct ScreensTest : DirectorTest {
    GamePlayUIManager* ui = nullptr;
    static Json screen(const char* name) {
        return {{"name", name},
                {"components", {{{"type", "Group"}}, {{"type", "UIFullScreenEffect"}, {"_CanvasGroup", std::string("Screens/") + name}}}}};
    }
    float alpha(const char* name) const { return g.host.find(name)->getComponent<engine::Group>()->alpha(); }
    void buildWithScreens() {
        extraObjects.push_back({{"name", "Screens"},
                                {"components", {{{"type", "GamePlayUIManager"}, {"_LoadingCanvas", "Overlay"},
                                                 {"_WinScreen", "Screens/Win"}, {"_LoseScreen", "Screens/Lose"}}}},
                                {"children", {screen("Win"), screen("Lose")}}});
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
    run(0.3f);
    EXPECT_FLOAT_EQ(alpha("Win"), 1.f);
    ui->Action_BtnWatchAdsWinLv();
    EXPECT_EQ(gm->_StartCar, 1);
    run(2.3f);  // the overlay is still fading in or holding: no level change yet
    EXPECT_EQ(gm->_ShowLevel, 1);
    EXPECT_FLOAT_EQ(alpha("Win"), 1.f);
    run(0.2f);
    EXPECT_EQ(gm->_ShowLevel, 2);
    run(0.3f);
    EXPECT_FLOAT_EQ(alpha("Win"), 0.f);
    run(0.4f);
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
    run(0.3f);
    EXPECT_FLOAT_EQ(alpha("Lose"), 1.f);
    ui->Action_BtnTryAgain();
    run(3.2f);
    EXPECT_FLOAT_EQ(alpha("Lose"), 0.f);
    EXPECT_EQ(gm->_ShowLevel, 1);
    EXPECT_EQ(g.host.store().getInt("ShowLevel", 0), 1);
    EXPECT_NE(gm->MainCar(), nullptr);
    EXPECT_TRUE(gm->AllowContact());
}

// The camera keeps its view until the overlay covers the screen, and the new level starts with
// the camera on its follow point instead of a flight back along the road.
TEST_F(ScreensTest, TheCameraTurnsBackOnlyUnderTheOverlayAndStartsInPlace) {
    extraObjects.push_back({{"name", "Camera"},
                            {"position", {0, 18, -22}},
                            {"components", {{{"type", "CameraManager"}, {"_FollowPoint", "CameraGuide"}, {"_LookPoint", "LookPoint"}}}}});
    extraObjects.push_back({{"name", "LookPoint"}, {"position", {0, 2, 12}}});
    buildWithScreens();
    engine::Ref<CarBehavior> car(gm->MainCar());
    car->_ForceStop = false;
    run(4.f);  // the car and its anchors are far down the road
    engine::Node& camera = g.host.find("Camera")->node();
    engine::Node& follow = g.host.find("CameraGuide")->node();
    ASSERT_GT(follow.position().z, 10.f);
    car->DoWin();
    run(2.1f);  // stopped: the anchors stand where the car left them
    ui->ShowLosePopup();
    const engine::Vec3 followBefore = follow.position();
    ui->Action_BtnTryAgain();
    run(1.f);  // the overlay fades in
    EXPECT_EQ(follow.position(), followBefore) << "no swing round while the screen is still visible";
    for (int i = 0; i < 200 && !(gm->MainCar() && !car); ++i) run(0.02f);
    ASSERT_NE(gm->MainCar(), nullptr);
    ASSERT_FALSE(car) << "a new car";
    EXPECT_NEAR(camera.position().z, follow.position().z, 0.5f)
        << "the new level starts with the camera in place";
}
