/*
 * Plays the part of an ad network on the platform services' queue and clock. A load takes a unit
 * from Idle through Loading to Ready, or back to Idle on failure; a show uses up a Ready ad and
 * puts it on screen in a queued event, and a close takes it off the same way. The game therefore
 * hears of results from a later frame, not inside its own call. The frame step and the overlay
 * component both work on the single ad recorded in showing_. Initialisation has to finish before a
 * load can succeed, and a load before a show.
 */
#include "engine/services/sandbox_ads.h"

#include <cmath>
#include <cstdio>

#include "engine/core/random.h"
#include "engine/core/untrusted.h"
#include "engine/host/host.h"
#include "engine/log/log.h"

namespace engine {

// Checks each setting by itself, so one bad value costs only that setting its default. The two
// revenues have no key here and keep the struct's values.
SandboxAdConfig SandboxAdConfig::load(Host& host, const std::string& settingsPath) {
    SandboxAdConfig c;
    const std::string file = host.resources().resolve(settingsPath);
    if (file.empty()) return c;
    auto text = host.resources().loadText(settingsPath);
    if (!text) return c;
    std::string why;
    const Json root = parseJsonText(*text, why);
    auto warn = [&](const std::string& message) {
        log::warn("ad sandbox: " + file + ": " + message + "; the sandbox's default is used");
    };
    // The comma runs the warning first and then returns c, which still holds nothing but defaults.
    if (root.is_discarded()) return warn(why), c;
    if (!root.is_object() || !root.contains("sandbox")) return c;
    const Json& j = root["sandbox"];
    if (!j.is_object()) return warn("\"sandbox\" must be an object, not " + jsonExcerpt(j)), c;
    // Delays and countdowns of seconds, as a real SDK's would be: never negative, never endless.
    constexpr double kMaxSeconds = 600;
    // Leaves `out` untouched when the key is absent or its value refused, which is how the default
    // survives. Both bounds are allowed: with a max of 600, 600 is taken and 600.5 is refused.
    auto number = [&](const char* key, double& out, double max) {
        if (!j.contains(key)) return;
        const Json& v = j[key];
        // The type is tested first, so get<double> runs only on a number. Negating the in-range
        // test, rather than testing for out of range, would refuse a NaN too, as it fails both
        // comparisons.
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= max)) {
            char range[48];
            std::snprintf(range, sizeof range, "a number from 0 to %g", max);
            return warn("sandbox." + std::string(key) + " " + jsonExcerpt(v) + " must be " + range);
        }
        out = v.get<double>();
    };
    // A key read below has to be named in this list as well, or it would be applied and yet
    // reported as ignored.
    for (auto& [key, value] : j.items())
        if (key != "initDelay" && key != "loadDelay" && key != "fillRate" && key != "rewardedCountdown" &&
            key != "interstitialClosableAfter" && key != "overlay")
            log::warn("ad sandbox: " + file + ": unknown setting sandbox." + shortText(key, 60) + "; ignored");
    number("initDelay", c.initDelay, kMaxSeconds);
    number("loadDelay", c.loadDelay, kMaxSeconds);
    number("fillRate", c.fillRate, 1.0);
    number("rewardedCountdown", c.rewardedCountdown, kMaxSeconds);
    number("interstitialClosableAfter", c.interstitialClosableAfter, kMaxSeconds);
    if (j.contains("overlay")) {
        if (j["overlay"].is_string()) c.overlayTemplate = j["overlay"].get<std::string>();
        else warn("sandbox.overlay " + jsonExcerpt(j["overlay"]) + " must be a template path");
    }
    return c;
}

const char* adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::Interstitial: return "interstitial";
        default: return "none";
    }
}

const char* adErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::NoFill: return "NoFill";
        case AdErrorCode::NetworkError: return "NetworkError";
        case AdErrorCode::Timeout: return "Timeout";
        case AdErrorCode::InvalidAdUnit: return "InvalidAdUnit";
        case AdErrorCode::AdNotReady: return "AdNotReady";
        case AdErrorCode::AlreadyShowing: return "AlreadyShowing";
        case AdErrorCode::NotInitialized: return "NotInitialized";
    }
    // Reached by a value that has no case above. Without a default label, a compiler can point out
    // an enumerator that was added and not handled here.
    return "Unknown";
}

SandboxAdMediation::SandboxAdMediation(PlatformServices& services, SandboxAdConfig config)
    : services_(services), config_(std::move(config)) {
    // The step captures this, so its id is kept for the destructor to take it out again.
    frameStepId_ = services_.addFrameStep([this] { frameStep(); });
}

SandboxAdMediation::~SandboxAdMediation() {
    // Only the services' own lists: this runs while the host takes its systems down.
    services_.removeFrameStep(frameStepId_);
    // Queued events capture this too; the ones that have not run must go before the object does.
    services_.cancelPosted(this);
}

// The reference is taken before the move and stays good after it: moving a unique_ptr hands over
// the pointer and leaves the object where it is.
SandboxAdMediation& SandboxAdMediation::install(Host& host, SandboxAdConfig config) {
    PlatformServices& services = PlatformServices::install(host);
    auto sdk = std::make_unique<SandboxAdMediation>(services, std::move(config));
    SandboxAdMediation& ref = *sdk;
    services.setAds(std::move(sdk));
    return ref;
}

// Names this SDK as the owner of each event, which is what the destructor's cancelPosted goes by.
void SandboxAdMediation::later(std::function<void()> event, double delay) { services_.post(std::move(event), delay, this); }

void SandboxAdMediation::setSdkKey(const std::string& key) { sdkKey_ = key; }

// Calls during or after a started initialisation do nothing, so the event is raised once at most.
// A call without a key sets neither flag, so it can be repeated once setSdkKey has been given one.
void SandboxAdMediation::initialize() {
    if (initialized_ || initializing_) return;
    if (sdkKey_.empty()) {
        log::warn("ad sandbox: initialise without an SDK key; the SDK stays off");
        return;
    }
    initializing_ = true;
    // The units' records and the lists of loads are made now, not at the first loads, which come
    // in the middle of play.
    for (const std::string& unit : config_.adUnits) units_.try_emplace(unit).first->second.info.adUnitId = unit;
    // Up to 64 load calls of each format are noted without the list growing.
    rewardedLoads_.reserve(64);
    interstitialLoads_.reserve(64);
    later(
        [this] {
            // Both flags change before the event is raised, so a handler that loads an ad at once
            // is not turned away as NotInitialized.
            initializing_ = false;
            initialized_ = true;
            initialized.raise(AdSdkConfiguration{});
        },
        config_.initDelay);
}

// Goes by the configured list, not by units_. With an empty list each load after initialisation
// fails with InvalidAdUnit.
bool SandboxAdMediation::knownUnit(const std::string& adUnitId) const {
    for (const auto& u : config_.adUnits)
        if (u == adUnitId) return true;
    return false;
}

void SandboxAdMediation::fillInfo(AdInfo& info, const std::string& adUnitId, AdFormat format) const {
    // Assigned in place: a kept info takes no new strings (the creative's name fits in place).
    if (info.adUnitId != adUnitId) info.adUnitId = adUnitId;
    info.format = format;
    info.networkName = "Sandbox";
    char creative[32];
    // The longest result is 8 characters, 20 digits and the terminator, 29 bytes of the 32.
    // display raises impressions_ before its own events, so the first ad shown reports sandbox-1
    // there.
    std::snprintf(creative, sizeof creative, "sandbox-%llu", static_cast<unsigned long long>(impressions_));
    info.creativeId = creative;
    info.revenue = format == AdFormat::Rewarded ? config_.rewardedRevenue : config_.interstitialRevenue;
}

// Builds a separate record for the events around a show; the loaded event lends out the one kept
// in the unit instead.
AdInfo SandboxAdMediation::infoFor(const std::string& adUnitId, AdFormat format) const {
    AdInfo info;
    fillInfo(info, adUnitId, format);
    return info;
}

void SandboxAdMediation::raiseLoadFailed(AdFormat format, const std::string& adUnitId, const AdErrorInfo& error) const {
    if (format == AdFormat::Rewarded) rewarded.loadFailed.raise(adUnitId, error);
    else interstitial.loadFailed.raise(adUnitId, error);
}

void SandboxAdMediation::raiseDisplayFailed(AdFormat format, const std::string& adUnitId,
                                            const AdErrorInfo& error) const {
    if (format == AdFormat::Rewarded) rewarded.displayFailed.raise(adUnitId, error, infoFor(adUnitId, format));
    else interstitial.displayFailed.raise(adUnitId, error, infoFor(adUnitId, format));
}

// The call is noted before any check, so refused loads appear in loadCalls too. Failures known at
// once are still posted, so no handler runs before load has returned. Those events hold their own
// copy of the unit's name because they outlive the argument.
void SandboxAdMediation::load(const std::string& adUnitId, AdFormat format) {
    (format == AdFormat::Rewarded ? rewardedLoads_ : interstitialLoads_).push_back(services_.clock());
    if (!initialized_) {
        later([this, adUnitId, format] {
            raiseLoadFailed(format, adUnitId, {AdErrorCode::NotInitialized, "the SDK is not initialised"});
        });
        return;
    }
    if (!knownUnit(adUnitId)) {
        later([this, adUnitId, format] {
            raiseLoadFailed(format, adUnitId, {AdErrorCode::InvalidAdUnit, "no such ad unit in this account"});
        });
        return;
    }
    auto entry = units_.try_emplace(adUnitId).first;
    Unit& unit = entry->second;
    // A load while one runs or an ad waits changes nothing, as with a real SDK.
    if (unit.state != UnitState::Idle) return;
    // finishLoad and ready read the format back from here: a unit loaded as Rewarded is not ready
    // as an Interstitial.
    unit.format = format;
    unit.state = UnitState::Loading;
    // The unit's name in the map stays where it is for as long as this SDK.
    const std::string* name = &entry->first;
    later([this, name] { finishLoad(*name); }, config_.loadDelay);
}

// Settles a load: a scripted outcome is used up first if one is left, and only then does the fill
// rate decide.
void SandboxAdMediation::finishLoad(const std::string& adUnitId) {
    Unit& unit = units_[adUnitId];
    const AdFormat format = unit.format;
    std::optional<AdErrorCode> failure;
    if (!script_.empty()) {
        // An entry without a value leaves failure empty, which counts as a fill.
        failure = script_.front();
        script_.pop_front();
    } else if (config_.fillRate < 1.0 && double(random::range(0.f, 1.f)) >= config_.fillRate) {
        // With a fill rate of 0.25 a draw of 0.2 fills and a draw of 0.3 ends here. At 1.0 nothing
        // is drawn, so no load can fail by chance.
        failure = AdErrorCode::NoFill;
    }
    if (failure) {
        // Back to Idle before the event, so that a handler may retry at once; load ignores a unit
        // that is still Loading.
        unit.state = UnitState::Idle;
        raiseLoadFailed(format, adUnitId, {*failure, "no ad for this request"});
        return;
    }
    // Set before the event, so that a loaded handler can show the ad straight away.
    unit.state = UnitState::Ready;
    fillInfo(unit.info, adUnitId, format);
    const AdInfo& info = unit.info;
    if (format == AdFormat::Rewarded) rewarded.loaded.raise(adUnitId, info);
    else interstitial.loaded.raise(adUnitId, info);
}

// Looks the unit up with find, so asking about one that was never loaded adds no record.
bool SandboxAdMediation::ready(const std::string& adUnitId, AdFormat format) const {
    auto it = units_.find(adUnitId);
    return initialized_ && it != units_.end() && it->second.format == format && it->second.state == UnitState::Ready;
}

// Only the first reason that applies is reported: during another ad even an unknown unit gets
// AlreadyShowing. Before initialisation ready is false, so a known unit gets AdNotReady.
void SandboxAdMediation::show(const std::string& adUnitId, AdFormat format) {
    std::optional<AdErrorInfo> refused;
    if (showing_.format != AdFormat::None) refused = AdErrorInfo{AdErrorCode::AlreadyShowing, "an ad is on screen"};
    else if (!knownUnit(adUnitId)) refused = AdErrorInfo{AdErrorCode::InvalidAdUnit, "no such ad unit in this account"};
    else if (!ready(adUnitId, format)) refused = AdErrorInfo{AdErrorCode::AdNotReady, "no ad is loaded"};
    if (refused) {
        later([this, adUnitId, format, error = *refused] { raiseDisplayFailed(format, adUnitId, error); });
        return;
    }
    units_[adUnitId].state = UnitState::Idle;  // an ad plays once
    // Claimed here and not in display, so a second show in the same frame is refused. Until
    // display runs, displayed is false and the ad can be neither closed nor clicked.
    showing_ = Showing{format, adUnitId};
    later([this] { display(); });
}

void SandboxAdMediation::display() {
    ++impressions_;
    showing_.displayed = true;
    // The countdown, the reward and the close button all count from this time, so it has to be set
    // before drawOverlay.
    showing_.shownAt = services_.clock();
    Host& host = services_.host();
    if (!config_.overlayTemplate.empty() && host.resources().hasTemplate(config_.overlayTemplate)) {
        if (SceneObject* o = host.instantiate(config_.overlayTemplate, Vec3(0.f), kIdentityRotation)) {
            host.keepAcrossScenes(o);
            overlay_ = Ref<SceneObject>(o);
        }
    } else if (!overlayMissingLogged_) {
        overlayMissingLogged_ = true;
        log::error("ad sandbox: no ad overlay template at \"" + config_.overlayTemplate +
                   "\"; ads play unseen");
    }
    // Frame steps run before queued events, so this frame's step has already passed. Without this
    // call the clone would keep its template's text until the next frame.
    drawOverlay();
    services_.coverGame();
    const AdInfo info = infoFor(showing_.adUnitId, showing_.format);
    if (showing_.format == AdFormat::Rewarded) {
        rewarded.displayed.raise(showing_.adUnitId, info);
        rewarded.revenuePaid.raise(showing_.adUnitId, info);
    } else {
        interstitial.displayed.raise(showing_.adUnitId, info);
        interstitial.revenuePaid.raise(showing_.adUnitId, info);
    }
}

// The 1e-9 forgives rounding in the summed frame times: with a countdown of 5, an elapsed
// 4.9999999999 is enough. drawOverlay allows the same margin, so the number runs out in the frame
// the ad becomes closable.
bool SandboxAdMediation::closable() const {
    if (!showing_.displayed || showing_.closing) return false;
    const double after =
        showing_.format == AdFormat::Rewarded ? config_.rewardedCountdown : config_.interstitialClosableAfter;
    return services_.clock() - showing_.shownAt + 1e-9 >= after;
}

void SandboxAdMediation::frameStep() {
    if (!showing_.displayed || showing_.closing) return;
    if (showing_.format == AdFormat::Rewarded && !showing_.rewarded && closable()) {
        // closable stays true in the frames that follow, so this flag is what keeps the reward to
        // one per ad.
        showing_.rewarded = true;
        rewarded.receivedReward.raise(showing_.adUnitId, AdReward{"second car", 1},
                                      infoFor(showing_.adUnitId, showing_.format));
    }
    drawOverlay();
}

// Does nothing without a clone or its SandboxAdOverlay; the ad itself runs on the clock and goes
// on unseen.
void SandboxAdMediation::drawOverlay() {
    SceneObject* o = overlay_.get();
    SandboxAdOverlay* view = o ? o->getComponent<SandboxAdOverlay>() : nullptr;
    if (!view) return;
    const bool rewardedAd = showing_.format == AdFormat::Rewarded;
    const double length = rewardedAd ? config_.rewardedCountdown : config_.interstitialClosableAfter;
    // Rounds up, so a started second still counts: of 5 seconds with 1.2 gone, 3.8 are left and 4
    // is shown. With all 5 gone the margin keeps the result at 0.
    const int left = int(std::ceil(std::max(0.0, length - (services_.clock() - showing_.shownAt)) - 1e-9));
    if (TextLabel* title = view->title()) title->setText(rewardedAd ? "REWARDED AD" : "AD");
    if (TextLabel* countdown = view->countdown()) {
        if (left > 0) countdown->setText((rewardedAd ? "Reward in " : "Close in ") + std::to_string(left));
        else countdown->setText(rewardedAd ? "Reward earned!" : "");
    }
    if (Button* close = view->closeButton()) close->object().setActive(closable());
}

void SandboxAdMediation::requestClose() {
    if (!closable()) return;
    // Makes closable false, so a second press before the queued close runs posts nothing more.
    showing_.closing = true;
    later([this] { close(); });
}

// A click leaves the ad playing and its countdown as it was. Interstitials ignore it, as does an
// ad not yet displayed or already closing.
void SandboxAdMediation::click() {
    if (!showing_.displayed || showing_.closing || showing_.format != AdFormat::Rewarded) return;
    const std::string unit = showing_.adUnitId;
    later([this, unit] { rewarded.clicked.raise(unit, infoFor(unit, AdFormat::Rewarded)); });
}

void SandboxAdMediation::close() {
    if (SceneObject* o = overlay_.get()) services_.host().destroyImmediate(o);
    overlay_.reset();
    // The copy supplies the hidden event's unit and format after showing_ is cleared. Clearing and
    // uncovering come first so that a hidden handler finds no ad on screen and may show the next
    // one.
    const Showing ended = showing_;
    showing_ = Showing{};
    services_.uncoverGame();
    const AdInfo info = infoFor(ended.adUnitId, ended.format);
    if (ended.format == AdFormat::Rewarded) rewarded.hidden.raise(ended.adUnitId, info);
    else interstitial.hidden.raise(ended.adUnitId, info);
}

// Adds to what is left of earlier scripts. After an empty value and then NoFill, the next load
// fills, the second fails and the third goes by the fill rate. Loads refused before finishLoad use
// up no entry.
void SandboxAdMediation::scriptLoads(std::vector<std::optional<AdErrorCode>> outcomes) {
    for (auto& o : outcomes) script_.push_back(o);
}

const std::vector<double>& SandboxAdMediation::loadCalls(AdFormat format) const {
    return format == AdFormat::Rewarded ? rewardedLoads_ : interstitialLoads_;
}

// ---- the overlay component ----

namespace {
// Gives nullptr when the host has no services, no ad SDK or one of another type; the overlay's
// buttons then do nothing.
SandboxAdMediation* sandboxOf(const Host& host) {
    PlatformServices* services = PlatformServices::of(host);
    return services ? dynamic_cast<SandboxAdMediation*>(services->ads()) : nullptr;
}
}  // namespace

void SandboxAdOverlay::close() {
    if (SandboxAdMediation* sdk = sandboxOf(host())) sdk->requestClose();
}

void SandboxAdOverlay::click() {
    if (SandboxAdMediation* sdk = sandboxOf(host())) sdk->click();
}

void registerPlatformServiceComponents() {
    // The comma gives the registration a value to initialise the static with, and a local static
    // is initialised only on the first call.
    static const bool done = (registerComponent<SandboxAdOverlay>(), true);
    (void)done;
}

}  // namespace engine
