#include <gtest/gtest.h>

#include "game/services/AdsManager.h"
#include "game/ui/screens_fixture.h"

using namespace director_test;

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

// While a level change runs (overlay fading in and holding), further presses of any button are
// ignored: one press, one level change. Without that guard a second press skips a level or stacks
// a second route, and a watch-ads press would change the next car.
TEST(Screens, ASecondPressDuringALevelChangeIsIgnored) {
    // A fresh scene per case.
    struct Fresh : ScreensTest {
        void TestBody() override {}
    };
    using Press = void (GamePlayUIManager::*)();
    struct Case {
        const char* name;
        Press first, second;
        bool win;
        int levelStep;
    };
    const Case cases[] = {
        {"next, next", &GamePlayUIManager::Action_BtnNextLv, &GamePlayUIManager::Action_BtnNextLv, true, 1},
        {"next, watch ads", &GamePlayUIManager::Action_BtnNextLv, &GamePlayUIManager::Action_BtnWatchAdsWinLv, true, 1},
        {"try again, try again", &GamePlayUIManager::Action_BtnTryAgain, &GamePlayUIManager::Action_BtnTryAgain, false, 0},
        {"try again, watch ads", &GamePlayUIManager::Action_BtnTryAgain, &GamePlayUIManager::Action_BtnWatchAdsLoseLv, false, 0},
        {"watch ads, next", &GamePlayUIManager::Action_BtnWatchAdsWinLv, &GamePlayUIManager::Action_BtnNextLv, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh t;
        t.buildWithScreens();
        if (c.win) t.ui->ShowWinPopup();
        else t.ui->ShowLosePopup();
        t.run(0.3f);
        const int level = t.gm->_ShowLevel;
        const int startCar = c.first == &GamePlayUIManager::Action_BtnWatchAdsWinLv ? 1 : 0;
        (t.ui->*c.first)();
        t.run(0.5f);
        (t.ui->*c.second)();
        t.run(1.5f);
        (t.ui->*c.second)();
        t.run(2.f);
        EXPECT_EQ(t.gm->_ShowLevel, level + c.levelStep);
        ASSERT_NE(t.gm->MainCar(), nullptr);
        EXPECT_EQ(t.gm->MainCar()->CurrentLevel(), startCar);
        EXPECT_EQ(t.countObjects("Start"), 1) << "one route";
        EXPECT_EQ(t.countObjects("Car1") + t.countObjects("Car2"), 1) << "one car";
        // Once the change is done the buttons work again.
        t.ui->Action_BtnTryAgain();
        t.run(3.2f);
        EXPECT_EQ(t.countObjects("Start"), 1);
        EXPECT_EQ(t.gm->MainCar()->CurrentLevel(), 0);
    }
}

// Each screen shows the icon of the car level reached; a level without an icon is logged and
// leaves the icon as it was.
TEST_F(ScreensTest, EachScreenShowsTheIconOfTheCarLevel) {
    buildWithScreens();
    struct Case {
        int level;
        const char* sprite;
    };
    for (const Case c : {Case{0, "Icons/Car1"}, Case{1, "Icons/Car2"}, Case{2, "Icons/Car3"}}) {
        gm->MainCar()->_CurrentLevel = c.level;
        ui->ShowWinPopup();
        EXPECT_EQ(icon("Win"), c.sprite) << c.level;
        ui->ShowLosePopup();
        EXPECT_EQ(icon("Lose"), c.sprite) << c.level;
    }
    gm->MainCar()->_CurrentLevel = 3;
    engine::LogCapture log;
    ui->ShowWinPopup();
    EXPECT_EQ(icon("Win"), "Icons/Car3");
    EXPECT_TRUE(log.contains("no car icon for car level 3"));
}

// The screens start the advertising service when the play scene starts (its template is cloned
// then, not at the first ad), and level changes keep that one service.
TEST_F(ScreensTest, TheAdvertisingServiceStartsWithTheScreens) {
    g.writeContent("Managers/AdsManager.json", R"({"name": "AdsManager", "components": [{"type": "AdsManager"}]})");
    buildWithScreens();
    const std::vector<AdsManager*> started = g.host.findAll<AdsManager>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front()->object().name(), "(singleton) AdsManager");
    ui->ShowWinPopup();
    ui->Action_BtnNextLv();
    run(3.5f);
    EXPECT_EQ(gm->_ShowLevel, 2);
    EXPECT_EQ(g.host.findAll<AdsManager>(), started);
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
