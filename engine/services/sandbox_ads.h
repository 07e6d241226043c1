#pragma once
// A local stand-in for an advertising mediation SDK that behaves as the game relies on a real one
// to: initialisation and loads finish after a delay, fills follow a fill rate (or a script, for
// tests), and a shown ad really covers the game. The ad is a template of the game's UI (a
// promotion card, a countdown, a close button) cloned over everything while it shows; its path is
// a setting. A rewarded ad can be closed once its countdown has run and raises received reward
// when it completes; an interstitial can be closed after a shorter wait.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/ui.h"
#include "engine/services/ad_mediation.h"

namespace engine {

struct SandboxAdConfig {
    double initDelay = 0.5;                 // seconds from initialise to the initialised event
    double loadDelay = 1.0;                 // seconds from a load to loaded or load failed
    double fillRate = 1.0;                  // chance that a load fills (0..1)
    double rewardedCountdown = 5.0;         // a rewarded ad's length; closable and rewarded after it
    double interstitialClosableAfter = 2.0; // an interstitial's close button shows after this
    double rewardedRevenue = 0.0125;        // made-up revenue of one impression, US dollars
    double interstitialRevenue = 0.0075;
    std::vector<std::string> adUnits;       // the account's ad units; any other fails InvalidAdUnit
    std::string overlayTemplate;            // resource path of the ad drawn over the game

    // The tuning in the "sandbox" object of a JSON settings file (a resource path): initDelay,
    // loadDelay, rewardedCountdown, interstitialClosableAfter (seconds, 0 to 600), fillRate (0 to
    // 1) and overlay (a template path). A missing file or object keeps the defaults; a value of the
    // wrong form or range, an unknown key or a file that is not JSON keeps the default with a
    // warning naming the file and the key. The account's ad units are left empty for the caller.
    static SandboxAdConfig load(Host& host, const std::string& settingsPath);
};

class SandboxAdMediation : public AdMediationSdk {
public:
    SandboxAdMediation(PlatformServices& services, SandboxAdConfig config);
    ~SandboxAdMediation() override;
    // Installs a sandbox as the host's ad SDK (platform services installed as needed).
    static SandboxAdMediation& install(Host& host, SandboxAdConfig config);

    void setSdkKey(const std::string& key) override;
    void initialize() override;
    bool isInitialized() const override { return initialized_; }
    void loadRewardedAd(const std::string& adUnitId) override { load(adUnitId, AdFormat::Rewarded); }
    bool isRewardedAdReady(const std::string& adUnitId) const override { return ready(adUnitId, AdFormat::Rewarded); }
    void showRewardedAd(const std::string& adUnitId) override { show(adUnitId, AdFormat::Rewarded); }
    void loadInterstitial(const std::string& adUnitId) override { load(adUnitId, AdFormat::Interstitial); }
    bool isInterstitialReady(const std::string& adUnitId) const override {
        return ready(adUnitId, AdFormat::Interstitial);
    }
    void showInterstitial(const std::string& adUnitId) override { show(adUnitId, AdFormat::Interstitial); }
    AdFormat showing() const override { return showing_.format; }

    // ---- the ad on screen ----
    // True once the shown ad may be closed.
    bool closable() const;
    // The close button's handler: closes the ad (hidden follows on a later frame) once closable;
    // earlier it is refused and the ad plays on.
    void requestClose();
    // A tap on the promotion card (rewarded ads raise clicked).
    void click();
    // The clone over the game while an ad shows, or nullptr.
    SceneObject* overlay() const { return overlay_.get(); }

    // ---- for tests ----
    // The outcomes of the next loads, in order, before the fill rate decides again: an empty value
    // fills, an error code fails with it.
    void scriptLoads(std::vector<std::optional<AdErrorCode>> outcomes);
    // Clock times at which load calls reached the SDK, by format.
    const std::vector<double>& loadCalls(AdFormat format) const;
    const std::string& sdkKey() const { return sdkKey_; }
    const SandboxAdConfig& config() const { return config_; }
    void setConfig(SandboxAdConfig config) { config_ = std::move(config); }

private:
    enum class UnitState { Idle, Loading, Ready };
    struct Unit {
        AdFormat format = AdFormat::None;
        UnitState state = UnitState::Idle;
        AdInfo info;  // what its events carry, kept so that raising them makes no strings
    };
    struct Showing {
        AdFormat format = AdFormat::None;
        std::string adUnitId;
        bool displayed = false;
        bool rewarded = false;
        bool closing = false;
        double shownAt = 0.0;
    };
    void load(const std::string& adUnitId, AdFormat format);
    bool ready(const std::string& adUnitId, AdFormat format) const;
    void show(const std::string& adUnitId, AdFormat format);
    bool knownUnit(const std::string& adUnitId) const;
    AdInfo infoFor(const std::string& adUnitId, AdFormat format) const;
    void fillInfo(AdInfo& info, const std::string& adUnitId, AdFormat format) const;
    void finishLoad(const std::string& adUnitId);
    void display();
    void close();
    void frameStep();
    void drawOverlay();
    void raiseLoadFailed(AdFormat format, const std::string& adUnitId, const AdErrorInfo& error) const;
    void raiseDisplayFailed(AdFormat format, const std::string& adUnitId, const AdErrorInfo& error) const;

    // Posts through the services; the event is dropped if this SDK is gone by then. Events of the
    // loads that come in play capture no more than two pointers, so that posting them allocates
    // nothing.
    void later(std::function<void()> event, double delay = 0.0);

    PlatformServices& services_;
    int frameStepId_ = 0;
    SandboxAdConfig config_;
    std::string sdkKey_;
    bool initializing_ = false;
    bool initialized_ = false;
    std::map<std::string, Unit> units_;
    std::deque<std::optional<AdErrorCode>> script_;
    std::vector<double> rewardedLoads_, interstitialLoads_;
    Showing showing_;
    Ref<SceneObject> overlay_;
    bool overlayMissingLogged_ = false;
    uint64_t impressions_ = 0;
};

// The ad drawn over the game, on the root of the overlay template: the sandbox fills in the
// format's title and the countdown and shows the close button when the ad may be closed. Bind the
// close button to "close" and the promotion card to "click".
class SandboxAdOverlay : public Component {
    ENGINE_COMPONENT(SandboxAdOverlay, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::title_>("title");
        t.template field<&Self::countdown_>("countdown");
        t.template field<&Self::closeButton_>("closeButton");
        OPERATION(close);
        OPERATION(click);
    }
    TextLabel* title() const { return title_.get(); }
    TextLabel* countdown() const { return countdown_.get(); }
    Button* closeButton() const { return closeButton_.get(); }
    void close();
    void click();

private:
    Ref<TextLabel> title_;
    Ref<TextLabel> countdown_;
    Ref<Button> closeButton_;
};

// Registers the services' component types (once; later calls do nothing).
void registerPlatformServiceComponents();

}  // namespace engine
