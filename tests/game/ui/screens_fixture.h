#pragma once
// The director's tiny play scene with the win and lose screens, their car icons and the loading
// overlay, as the final gate and the screen buttons meet them.
#include <string>

#include "engine/media/ui.h"
#include "game/levels/director_fixture.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"

namespace director_test {

struct ScreensTest : DirectorTest {
    GamePlayUIManager* ui = nullptr;
    static Json screen(const char* name) {
        return {{"name", name},
                {"components", {{{"type", "Group"}}, {{"type", "UIFullScreenEffect"}, {"_CanvasGroup", std::string("Screens/") + name}}}},
                {"children", {{{"name", "Icon"}, {"components", {{{"type", "Image"}}}}}}}};
    }
    float alpha(const char* name) const { return g.host.find(name)->getComponent<engine::Group>()->alpha(); }
    // The sprite the screen's car icon shows.
    std::string icon(const char* name) const {
        return g.host.find(name)->node().find("Icon")->object().getComponent<engine::Image>()->sprite();
    }
    void buildWithScreens() {
        extraObjects.push_back({{"name", "Screens"},
                                {"components", {{{"type", "GamePlayUIManager"}, {"_LoadingCanvas", "Overlay"},
                                                 {"_WinScreen", "Screens/Win"}, {"_LoseScreen", "Screens/Lose"},
                                                 {"_ImgWinCarIcon", "Screens/Win/Icon"}, {"_ImgLoseCarIcon", "Screens/Lose/Icon"},
                                                 {"_ListIconCar", {"Icons/Car1", "Icons/Car2", "Icons/Car3"}}}}},
                                {"children", {screen("Win"), screen("Lose")}}});
        buildAndSettle();
        ui = GamePlayUIManager::_Instance.get();
        ASSERT_NE(ui, nullptr);
    }
};

}  // namespace director_test
