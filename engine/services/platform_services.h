#pragma once
// Platform services of one host: the outside SDKs the game talks to (advertising, social), the
// queue through which their events reach the game, and the clock they run on.
//
// Events: an SDK never calls back into the game inside the game's call. It posts the event here,
// and the queue runs it on the main thread in a later frame, in the host's beforeUpdate (after the
// frame's fixed steps and taps, before the components' update). Events run in the order posted.
// post may be called from any thread (real SDKs call back on threads of their own); everything
// else here belongs to the main thread.
//
// Clock: SDKs live in real time, not game time (an ad plays on while the game stands still), so
// the clock adds up each frame's unscaled time: the manual clock of a test drives it exactly.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/host/host.h"

namespace engine {

class AdMediationSdk;
class SocialSdk;

class PlatformServices : public HostSystem {
public:
    explicit PlatformServices(Host& host);
    ~PlatformServices() override;
    // The services of `host`, or nullptr when none were installed.
    static PlatformServices* of(const Host& host);
    // The services of `host`, installed on first use.
    static PlatformServices& install(Host& host);

    Host& host() const { return host_; }
    // Real seconds since the services started, as the frames report them.
    double clock() const { return clock_.load(); }
    // Wall-clock seconds since the Unix epoch: the start's wall clock plus clock(), so that runs on
    // the manual clock see the same date-times move with their frames.
    double wallClock() const { return startWallClock_ + clock_.load(); }

    // Runs `event` in the first frame after this one whose clock has reached now + delaySeconds.
    // From another thread, "this one" is the last frame whose events have been run. Any thread.
    // `owner` (an SDK) can take back what it posted with cancelPosted.
    void post(std::function<void()> event, double delaySeconds = 0.0, const void* owner = nullptr);
    // Drops every event `owner` posted that has not run yet, also those due in the frame now
    // running (an SDK going away). Main thread.
    void cancelPosted(const void* owner);
    size_t pendingEvents() const;
    // Runs `step` in every frame, before the due events (an SDK's timers). Returns an id for
    // removeFrameStep (an SDK that goes away).
    int addFrameStep(std::function<void()> step);
    void removeFrameStep(int id);

    // Something of an SDK covers the game (an ad, a sign-in screen). While anything covers it,
    // game time stands still (time scale 0) and audio holds its place; when the last cover goes,
    // the time scale it had comes back. Listeners hear false (covered) on the first cover and
    // true (shown again) before the time scale comes back. Main thread, from SDK events only.
    void coverGame();
    void uncoverGame();
    bool gameCovered() const { return covers_ > 0; }
    int addGameShownListener(std::function<void(bool gameShown)> listener);
    void removeGameShownListener(int id);

    // The installed SDKs (null when none). The services own them.
    AdMediationSdk* ads() const { return ads_.get(); }
    SocialSdk* social() const { return social_.get(); }
    void setAds(std::unique_ptr<AdMediationSdk> sdk);
    void setSocial(std::unique_ptr<SocialSdk> sdk);

    // Advances the clock, lets each SDK look at its timers, then runs the due events.
    void beforeUpdate() override;

private:
    struct Pending {
        std::function<void()> event;
        double due;
        uint64_t frame;
        const void* owner = nullptr;
        bool cancelled = false;
    };
    Host& host_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::atomic<double> clock_{0.0};
    // The frame whose events ran last, for posts from other threads.
    std::atomic<uint64_t> lastFrame_{0};
    double startWallClock_ = 0.0;
    mutable std::mutex queueMutex_;
    std::vector<Pending> queue_;
    std::vector<std::pair<int, std::function<void()>>> frameSteps_;
    // Scratch of beforeUpdate: the steps being run and the events due this frame.
    std::vector<std::pair<int, std::function<void()>>> stepsRunning_;
    std::vector<Pending> dueNow_;
    int nextId_ = 1;
    int covers_ = 0;
    float coveredTimeScale_ = 1.f;
    std::vector<std::pair<int, std::function<void(bool)>>> gameShownListeners_;
    std::unique_ptr<AdMediationSdk> ads_;
    std::unique_ptr<SocialSdk> social_;
};

// A list of handlers of one SDK event; registering adds one, raising calls each in order.
template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(const Args&...)>;  // the arguments are lent, not copied
    void add(Handler handler) { handlers_.push_back(std::move(handler)); }
    size_t count() const { return handlers_.size(); }
    void raise(const Args&... args) const {
        // A handler may register more handlers: they wait for the next raise, and the handlers
        // already there stay where they are (a deque), so none is copied.
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i)
            if (handlers_[i]) handlers_[i](args...);
    }

private:
    std::deque<Handler> handlers_;
};

}  // namespace engine
