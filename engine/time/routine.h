#pragma once
// Routines: C++20 coroutines owned by a component that wait for game seconds, the next frame or
// the next fixed step. `co_await engine::WaitSeconds{0.5f};` and so on.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class RoutineScheduler;

// Identifies a started routine; stale once the routine has ended or was stopped.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

// The return type of a routine. Move it into Component::startRoutine to run it.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from free lists by size, kept once made: a routine started again (a UI
        // effect, a zombie's reaction) reuses the frame of one that ended.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
enum class WaitKind : uint8_t { None, Seconds, Frame, FixedStep, Routine };
void suspendRoutine(Routine::promise_type& p, WaitKind kind, double seconds, RoutineHandle other);
}  // namespace detail

// Waits `seconds` of game time (time scale applies). A token may be kept and awaited again;
// each await starts a new wait and allocates nothing.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::suspendRoutine(h.promise(), detail::WaitKind::Seconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame's update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendRoutine(h.promise(), detail::WaitKind::Frame, 0, {}); }
    void await_resume() const noexcept {}
};

// Waits until after the next fixed step (after its physics).
struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::suspendRoutine(h.promise(), detail::WaitKind::FixedStep, 0, {});
    }
    void await_resume() const noexcept {}
};

// Waits until another routine has ended (at once if it already has).
struct WaitRoutine {
    RoutineHandle other;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const {
        detail::suspendRoutine(h.promise(), detail::WaitKind::Routine, 0, other);
    }
    void await_resume() const noexcept {}
};

// Runs every routine of one host. Owned by the host; components use their start/stop calls.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const class Time& clock);
    ~RoutineScheduler();
    RoutineHandle start(Routine routine, Handle owner);
    void stop(RoutineHandle h);
    void stopAllOf(Handle owner);
    bool running(RoutineHandle h) const;
    // Resumes routines whose wait has ended: after each fixed step, and in the frame's update.
    void resumeFixedStep();
    void resumeFrame();
    size_t activeCount() const { return active_; }

private:
    friend void detail::suspendRoutine(Routine::promise_type&, detail::WaitKind, double, RoutineHandle);
    friend struct WaitRoutine;
    struct Slot {
        Routine::Handle coroutine;
        Handle owner;
        uint32_t generation = 0;
        detail::WaitKind wait = detail::WaitKind::None;
        double wakeTime = 0;
        RoutineHandle waitingOn;
        bool running = false;
        bool stopRequested = false;
    };
    void resume(uint32_t slot);
    void finish(uint32_t slot);
    void resumeList(std::vector<RoutineHandle>& list, detail::WaitKind kind, bool timed);
    bool valid(RoutineHandle h) const {
        return h.generation && h.slot < slots_.size() && slots_[h.slot].generation == h.generation;
    }

    const class Time& clock_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<RoutineHandle> fixedWaiters_, frameWaiters_, timeWaiters_, routineWaiters_;
    std::vector<RoutineHandle> scratch_;
    size_t active_ = 0;
};

RoutineScheduler* currentRoutineScheduler();

}  // namespace engine
