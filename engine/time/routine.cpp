/*
 * Runs coroutines in numbered slots and decides when each one goes on. A routine runs from start()
 * to its first wait, where suspendRoutine notes the wait in its slot and puts a handle on the
 * matching list. The frame and fixed-step calls go through their lists, while finish() wakes the
 * routines that waited for the one that ended. Handles carry a generation, so an entry left on a
 * list by a stopped routine is recognised and dropped. Coroutine frames come from free lists kept
 * per thread and size.
 */
#include "engine/time/routine.h"

#include <algorithm>
#include <cstdlib>

#include "engine/log/log.h"
#include "engine/time/time.h"

namespace engine {
namespace {
// The scheduler made last; its destructor clears this only if no newer one has taken over.
RoutineScheduler* g_current = nullptr;
}

RoutineScheduler* currentRoutineScheduler() { return g_current; }

namespace {
// Frames rounded up to kFrameStep bytes; larger ones go straight to the heap. A free frame
// holds the link to the next one in its first bytes.
constexpr std::size_t kFrameStep = 64, kFrameClasses = 32;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};

// Sizes 1 to 64 give class 1 and 65 gives class 2. The largest pooled frame is 1984 bytes, class
// 31.
std::size_t frameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }

// An empty class gets a block of frames at once (about 4 KiB), so that routines of a new kind
// started in play (a screen's fade, an effect) seldom reach the heap; the classes of small frames
// get theirs when the first scheduler is made.
constexpr std::size_t kFrameBlockBytes = 4096, kWarmClasses = 16;
// For class 3 a frame is 192 bytes, so a block holds 21. The class must not be 0, which would
// divide by zero. Blocks are not given back to the heap; their frames only move on and off the
// lists.
void refillFrames(std::size_t c) {
    const std::size_t bytes = c * kFrameStep, count = std::max<std::size_t>(1, kFrameBlockBytes / bytes);
    auto* block = static_cast<unsigned char*>(::operator new(bytes * count));
    for (std::size_t i = count; i-- > 0;) {
        auto* f = reinterpret_cast<FreeFrame*>(block + i * bytes);
        f->next = t_freeFrames[c];
        t_freeFrames[c] = f;
    }
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = frameClass(size);
    if (c >= kFrameClasses) return ::operator new(size);
    if (!t_freeFrames[c]) refillFrames(c);
    FreeFrame* f = t_freeFrames[c];
    t_freeFrames[c] = f->next;
    return f;
}

// The size must lead to the same class as in operator new, since it alone tells a pooled frame
// from one taken from the heap.
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = frameClass(size);
    if (c >= kFrameClasses) return ::operator delete(frame);
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_freeFrames[c];
    t_freeFrames[c] = f;
}

void Routine::promise_type::unhandled_exception() {
    log::error("routine: an exception escaped a routine");
    std::abort();
}

RoutineScheduler::RoutineScheduler(const Time& clock) : clock_(clock) {
    g_current = this;
    for (auto* v : {&fixedWaiters_, &frameWaiters_, &timeWaiters_, &routineWaiters_, &scratch_}) v->reserve(256);
    slots_.reserve(256);
    free_.reserve(256);
    for (std::size_t c = 1; c <= kWarmClasses; ++c)
        if (!t_freeFrames[c]) refillFrames(c);
}

// Destroying a suspended coroutine runs the destructors of its locals without resuming it.
RoutineScheduler::~RoutineScheduler() {
    for (auto& s : slots_)
        if (s.coroutine) s.coroutine.destroy();
    if (g_current == this) g_current = nullptr;
}

// Runs the routine up to its first wait before returning, so the handle may already be stale when
// the caller gets it. An empty routine gives an empty handle.
RoutineHandle RoutineScheduler::start(Routine routine, Handle owner) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.coroutine = h;
    s.owner = owner;
    // Generation 0 means "no routine" in a handle, so the count skips it when it wraps.
    if (++s.generation == 0) s.generation = 1;
    s.wait = detail::WaitKind::None;
    s.running = false;
    s.stopRequested = false;
    h.promise().scheduler = this;
    h.promise().slot = index;
    ++active_;
    // Copied before resuming, because the step may end the routine or grow the slot vector and
    // leave `s` dangling.
    RoutineHandle handle{index, s.generation};
    resume(index);
    return handle;
}

void detail::suspendRoutine(Routine::promise_type& p, WaitKind kind, double seconds, RoutineHandle other) {
    RoutineScheduler& sch = *p.scheduler;
    auto& s = sch.slots_[p.slot];
    s.wait = kind;
    RoutineHandle self{p.slot, s.generation};
    switch (kind) {
        case WaitKind::Seconds:
            // At 1.0 s a wait of 0.5 s is due at 1.5 s, on the clock's own microsecond grid, so
            // resumeList can compare the two exactly.
            s.wakeTime = sch.clock_.dueAfter(seconds);
            sch.timeWaiters_.push_back(self);
            break;
        case WaitKind::Frame: sch.frameWaiters_.push_back(self); break;
        case WaitKind::FixedStep: sch.fixedWaiters_.push_back(self); break;
        case WaitKind::Routine:
            s.waitingOn = other;
            sch.routineWaiters_.push_back(self);
            break;
        case WaitKind::None: break;
    }
}

// With no scheduler, or when the other routine has ended, the awaiting routine carries on without
// suspending.
bool WaitRoutine::await_ready() const noexcept {
    RoutineScheduler* s = currentRoutineScheduler();
    return !s || !s->running(other);
}

void RoutineScheduler::resume(uint32_t index) {
    // While this is set, stop() only leaves a request, because a coroutine's frame must not be
    // destroyed while it executes.
    slots_[index].running = true;
    slots_[index].wait = detail::WaitKind::None;
    Routine::Handle h = slots_[index].coroutine;
    h.resume();
    // The slot vector may have grown during the step: index again.
    Slot& s = slots_[index];
    s.running = false;
    // The final suspend keeps a finished coroutine's frame alive, so done() can be asked here and
    // finish() can destroy it.
    if (s.stopRequested || h.done()) finish(index);
}

void RoutineScheduler::finish(uint32_t index) {
    Slot& s = slots_[index];
    RoutineHandle ended{index, s.generation};
    s.coroutine.destroy();
    s.coroutine = {};
    s.owner = {};
    s.wait = detail::WaitKind::None;
    // Together with the step in start(), a slot's first routine has generation 1, the free slot 2
    // and the next routine 3, so old handles match neither.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(index);
    --active_;
    if (routineWaiters_.empty()) return;
    // Waiters are collected first and resumed after the loop, since a resumed routine may add to
    // or remove from the list being walked.
    std::vector<RoutineHandle> ready;
    for (size_t i = 0; i < routineWaiters_.size();) {
        RoutineHandle w = routineWaiters_[i];
        bool stale = !valid(w) || slots_[w.slot].wait != detail::WaitKind::Routine;
        if (!stale && slots_[w.slot].waitingOn == ended) ready.push_back(w);
        if (stale || slots_[w.slot].waitingOn == ended) {
            // The last entry fills the gap, so `i` stays put to examine it next.
            routineWaiters_[i] = routineWaiters_.back();
            routineWaiters_.pop_back();
        } else {
            ++i;
        }
    }
    for (auto w : ready)
        if (valid(w)) resume(w.slot);
}

// A suspended routine ends at once, which also wakes those waiting on it; a running one ends when
// it next suspends or returns.
void RoutineScheduler::stop(RoutineHandle h) {
    if (!valid(h)) return;
    Slot& s = slots_[h.slot];
    if (s.running) s.stopRequested = true;
    else finish(h.slot);
}

void RoutineScheduler::stopAllOf(Handle owner) {
    if (active_ == 0) return;
    // Ending a routine can resume others that start new ones, so the size and the slot are read
    // afresh on each pass.
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.coroutine || !(s.owner == owner)) continue;
        if (s.running) s.stopRequested = true;
        else finish(i);
    }
}

// True for a routine that is merely waiting, too, not just for one executing now.
bool RoutineScheduler::running(RoutineHandle h) const { return valid(h) && slots_[h.slot].coroutine; }

void RoutineScheduler::resumeList(std::vector<RoutineHandle>& list, detail::WaitKind kind, bool timed) {
    if (list.empty()) return;
    scratch_.clear();
    // Swapping empties the list, so a routine that waits again in this pass is added for the next
    // one instead of being resumed twice.
    scratch_.swap(list);
    double now = clock_.time();
    for (size_t i = 0; i < scratch_.size(); ++i) {
        RoutineHandle h = scratch_[i];
        if (!valid(h) || slots_[h.slot].wait != kind) continue;
        // A wake time of 1.5 goes back on the list at 1.48 and is resumed at 1.5.
        if (timed && slots_[h.slot].wakeTime > now) {
            list.push_back(h);
            continue;
        }
        resume(h.slot);
    }
    scratch_.clear();
}

void RoutineScheduler::resumeFixedStep() { resumeList(fixedWaiters_, detail::WaitKind::FixedStep, false); }

void RoutineScheduler::resumeFrame() {
    // Frame waiters go first, so one that then awaits WaitSeconds{0} is resumed again by the timed
    // pass of the same call, while a timed one that awaits NextFrame waits for the next call.
    resumeList(frameWaiters_, detail::WaitKind::Frame, false);
    resumeList(timeWaiters_, detail::WaitKind::Seconds, true);
}

}  // namespace engine
