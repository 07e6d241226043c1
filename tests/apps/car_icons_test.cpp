// The end screens' car icons wear the paint of the cars they stand for.
#include <gtest/gtest.h>

#include <map>

#include "engine/platform/image_io.h"
#include "game/levels/GamePlayManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/vehicle/CarBehavior.h"
#include "support/game_host.h"

// Takes the commonest visible colour of each icon file and compares it with the material colour of
// the matching car's chassis. Repainting a car without redrawing its icon, or the reverse, fails
// here.
TEST(CarIconsTest, EachIconIsMostlyThePaintOfItsCar) {
    testing_support::GameHost g(true);
    ASSERT_TRUE(g.host.loadScene("2.GamePlayScene"));
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    ASSERT_TRUE(ui && gm);
    ASSERT_EQ(ui->_ListIconCar.size(), 3u);
    // The order matters: entry i must be the car that _ListIconCar[i] shows.
    const engine::TemplateRef* cars[] = {&gm->_Car1, &gm->_Car2, &gm->_Car3};
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(ui->_ListIconCar[size_t(level)]);
        engine::SceneObject* car = cars[level]->get();
        ASSERT_NE(car, nullptr);
        engine::Node* chassis = car->node().find("Model/Body/Chassis");
        ASSERT_NE(chassis, nullptr);
        const engine::Colour paint = chassis->object().getComponent<engine::MeshRenderer>()->material().colour;
        engine::RgbaImage icon;
        std::string error;
        ASSERT_TRUE(engine::loadImageRgba(g.host.resources().contentDir() + "/" + ui->_ListIconCar[size_t(level)], icon, error))
            << error;
        // Keys are colours packed as 0xRRGGBB. Fully transparent pixels are left out, since an
        // icon's empty background could otherwise outnumber the paint.
        std::map<uint32_t, int> counts;
        for (size_t i = 0; i + 3 < icon.pixels.size(); i += 4)
            if (icon.pixels[i + 3] > 0)
                ++counts[uint32_t(icon.pixels[i]) << 16 | uint32_t(icon.pixels[i + 1]) << 8 | icon.pixels[i + 2]];
        uint32_t most = 0;
        int best = 0;
        // The strict comparison keeps the first of equal counts, which is the lowest colour value
        // because the map is sorted.
        for (auto [rgb, n] : counts)
            if (n > best) best = n, most = rgb;
        // Adding a half before the cast rounds to the nearest step instead of cutting off: 0.5
        // gives 127.5 + 0.5 = 128.
        auto channel = [](float c) { return uint32_t(c * 255.f + 0.5f); };
        EXPECT_EQ(most, channel(paint.r) << 16 | channel(paint.g) << 8 | channel(paint.b));
    }
}
