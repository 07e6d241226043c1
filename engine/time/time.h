#pragma once
// Game time of the host: frame time, fixed step time, time scale and the cap per frame.
//
// Game time is counted in whole microseconds, so that sums of steps are exact: 125 frames of
// 0.02 s are 2.5 s, and a call due 2.5 s after the start runs in that frame, not one later.
// Each frame's step and each delay is rounded to the microsecond once.
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

// The fixed step a scene may ask for: a shorter one makes each frame run thousands of physics
// steps, a longer one makes the game crawl in jumps.
constexpr double kMinFixedDeltaTime = 0.001;
constexpr double kMaxFixedDeltaTime = 0.1;

class Time {
public:
    // Seconds of the current frame (inside a fixed step: the fixed step time), scaled and capped.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0 ? seconds : fixedDeltaTime_; }
    // Game seconds since start (inside a fixed step: the time of that step).
    double time() const { return seconds(inFixedStep_ ? fixedTicks_ : timeTicks_); }
    double fixedTime() const { return seconds(fixedTicks_); }
    // The game time `delay` seconds from now, on the same microsecond grid as time(), for
    // timed calls and waits (compare it with time()).
    double dueAfter(double delay) const { return seconds((inFixedStep_ ? fixedTicks_ : timeTicks_) + ticks(delay)); }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // The most game time one frame may advance (before scaling); slow frames run slower.
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    // How far the frame has run past the last fixed step, as a fraction of a step (for drawing
    // fixed-step motion smoothly between the last two steps).
    float fixedStepAlpha() const {
        const int64_t step = ticks(fixedDeltaTime_);
        return step > 0 ? float(double(accumulatorTicks_) / double(step)) : 0.f;
    }
    // Local date and time as "YYYY-MM-DD HH:MM:SS".
    static std::string localDateTime();

    static int64_t ticks(double seconds) { return std::llround(seconds * kTicksPerSecond); }
    static double seconds(int64_t ticks) { return double(ticks) / kTicksPerSecond; }

private:
    friend class Host;
    static constexpr double kTicksPerSecond = 1e6;
    float deltaTime_ = 0.f;
    float unscaledDeltaTime_ = 0.f;
    float fixedDeltaTime_ = 0.02f;
    int64_t timeTicks_ = 0;
    int64_t fixedTicks_ = 0;
    int64_t accumulatorTicks_ = 0;
    float timeScale_ = 1.f;
    float maximumDeltaTime_ = 0.3333333f;
    int targetFrameRate_ = -1;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
