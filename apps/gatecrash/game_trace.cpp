// The game's fields of a trace line.
#include <cmath>
#include <cstring>

#include "apps/gatecrash/trace.h"
#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "game/levels/GamePlayManager.h"
#include "game/services/AdsManager.h"
#include "game/ui/Garage.h"
#include "game/vehicle/CarBehavior.h"

namespace {
// Three decimals are plenty to follow a run and keep the lines short.
double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// The advertising service once it exists (the lookup never creates it).
void addAdsFields(engine::Host& host, nlohmann::json& line) {
    // The ads object is left out of the line until the service exists, so a reader can tell "no
    // service yet" from a service that is present but not ready.
    const AdsManager* ads = host.findFirst<AdsManager>();
    if (!ads) return;
    line["ads"] = {{"initialized", ads->isInitialize == 1},
                   {"rewardedReady", ads->isRewardVideoAvaiable()},
                   {"interstitialReady", ads->isInterstitialReady()},
                   {"showing", ads->showingName()},
                   {"rewardsGranted", ads->rewardsGranted()}};
}
}  // namespace

TraceWriter::LineTrigger adsTraceTrigger() {
    // What the line follows: the ad on screen and the rewards granted, while the service exists.
    struct Seen {
        bool service = false;
        const char* showing = "";
        int rewards = 0;
    };
    // The service is held once found (a search of every object each frame costs as much as a
    // level's frame); it is searched again when it is gone or switched off.
    return [last = Seen(), found = engine::Ref<AdsManager>()](engine::Host& host) mutable {
        const AdsManager* ads = found.get();
        if (!ads || !ads->object().activeInHierarchy()) {
            found = engine::Ref<AdsManager>(host.findFirst<AdsManager>());
            ads = found.get();
        }
        Seen now;
        if (ads) now = Seen{true, ads->showingName(), ads->rewardsGranted()};
        const bool changed = last.service && (!now.service || std::strcmp(now.showing, last.showing) != 0 ||
                                              now.rewards != last.rewards);
        last = now;
        return changed;
    };
}

void addGameTraceFields(engine::Host& host, nlohmann::json& line) {
    addAdsFields(host, line);
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    if (!gm) return;
    line["level"] = gm->_CurrentLevel;
    line["showLevel"] = gm->_ShowLevel;
    line["allowContact"] = gm->_AllowContact;
    if (const Garage* garage = Garage::_Instance.get())
        line["coins"] = {{"total", garage->Coins()}, {"run", garage->RunCoins()}, {"paint", garage->Paint()}};
    if (CarBehavior* car = gm->MainCar()) {
        engine::Vec3 p = car->node().position();
        line["car"] = {{"level", car->_CurrentLevel}, {"x", rounded(p.x)},   {"y", rounded(p.y)},
                       {"z", rounded(p.z)},           {"hp", rounded(car->_Hp)}, {"exp", rounded(car->_Exp)},
                       {"bonus", rounded(car->_BonusHp)}, {"forceStop", car->_ForceStop}, {"dead", car->_OnDead}};
        const EquipmentsInfo& e = car->EquipInfo();
        line["equipment"] = {{"headFrontSaw", e._HeadFrontSaw},
                             {"headAmour", e._HeadAmour},
                             {"saw", e._Saw},
                             {"grenate", e._Grenate},
                             {"combatDrone", e._CombatDrone}};
    } else {
        line["car"] = nullptr;
    }
    engine::TextLabel* hp = gm->TxtHp();
    engine::TextLabel* lv = gm->TxtLv();
    line["hud"] = {{"hp", hp ? nlohmann::json(hp->text()) : nlohmann::json(nullptr)},
                   {"level", lv ? nlohmann::json(lv->text()) : nlohmann::json(nullptr)}};
}
