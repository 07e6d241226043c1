#include "engine/services/platform_services.h"

#include <chrono>

#include "engine/media/audio.h"
#include "engine/services/ad_mediation.h"
#include "engine/services/social.h"

namespace engine {

PlatformServices::PlatformServices(Host& host) : host_(host) {
    using namespace std::chrono;
    startWallClock_ = duration<double>(system_clock::now().time_since_epoch()).count();
    // Room for the events of a session, so that posting one in play allocates no list.
    queue_.reserve(64);
    dueNow_.reserve(64);
}

// The SDKs go first: their destructors may still look at the services.
PlatformServices::~PlatformServices() {
    ads_.reset();
    social_.reset();
}

PlatformServices* PlatformServices::of(const Host& host) { return host.system<PlatformServices>(); }

PlatformServices& PlatformServices::install(Host& host) {
    if (PlatformServices* s = of(host)) return *s;
    return host.addSystem<PlatformServices>(host);
}

void PlatformServices::post(std::function<void()> event, double delaySeconds, const void* owner) {
    const uint64_t frame = std::this_thread::get_id() == mainThread_ ? host_.time().frameCount() : lastFrame_.load();
    const double due = clock_.load() + (delaySeconds > 0 ? delaySeconds : 0.0);
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back({std::move(event), due, frame, owner});
}

void PlatformServices::cancelPosted(const void* owner) {
    if (!owner) return;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        std::erase_if(queue_, [owner](const Pending& p) { return p.owner == owner; });
    }
    // Those of this frame are only marked: one of them may be the event running now.
    for (Pending& p : dueNow_)
        if (p.owner == owner) p.cancelled = true;
}

size_t PlatformServices::pendingEvents() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

int PlatformServices::addFrameStep(std::function<void()> step) {
    frameSteps_.push_back({nextId_, std::move(step)});
    return nextId_++;
}

void PlatformServices::removeFrameStep(int id) {
    std::erase_if(frameSteps_, [id](const auto& s) { return s.first == id; });
}

void PlatformServices::beforeUpdate() {
    const double now = clock_.load() + double(host_.time().unscaledDeltaTime());
    clock_.store(now);
    // A step may add or remove steps: run the ones there were, from a copy kept in member storage
    // so that a frame allocates nothing.
    stepsRunning_ = frameSteps_;
    for (auto& [id, step] : stepsRunning_) step();
    const uint64_t frame = host_.time().frameCount();
    dueNow_.clear();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        lastFrame_.store(frame);
        std::erase_if(queue_, [&](Pending& p) {
            if (p.frame >= frame || p.due > now + 1e-9) return false;
            dueNow_.push_back(std::move(p));
            return true;
        });
    }
    // Events posted while these run wait for a later frame.
    for (size_t i = 0; i < dueNow_.size(); ++i)
        if (!dueNow_[i].cancelled) dueNow_[i].event();
    dueNow_.clear();
}

void PlatformServices::coverGame() {
    if (covers_++ > 0) return;
    // Saved on the first cover alone; a nested cover would save the 0 set below and the game would
    // never resume.
    coveredTimeScale_ = host_.time().timeScale();
    // Iterates over a copy, so a listener may add or remove listeners.
    for (auto& [id, listener] : std::vector(gameShownListeners_)) listener(false);
    host_.time().setTimeScale(0.f);
    if (auto* audio = host_.system<AudioSystem>()) audio->setPaused(true);
}

void PlatformServices::uncoverGame() {
    // An uncover without a cover is ignored; with two covers the first call goes from 2 to 1 and
    // stops here.
    if (covers_ == 0 || --covers_ > 0) return;
    for (auto& [id, listener] : std::vector(gameShownListeners_)) listener(true);
    host_.time().setTimeScale(coveredTimeScale_);
    if (auto* audio = host_.system<AudioSystem>()) audio->setPaused(false);
}

int PlatformServices::addGameShownListener(std::function<void(bool)> listener) {
    gameShownListeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void PlatformServices::removeGameShownListener(int id) {
    std::erase_if(gameShownListeners_, [id](const auto& l) { return l.first == id; });
}

void PlatformServices::setAds(std::unique_ptr<AdMediationSdk> sdk) { ads_ = std::move(sdk); }
void PlatformServices::setSocial(std::unique_ptr<SocialSdk> sdk) { social_ = std::move(sdk); }

}  // namespace engine
