/*
 * Keeps delayed calls in an unsorted list and runs the due ones as a batch. runDue() moves them
 * from calls_ to running_, sorts them and invokes each target, so an operation can add new calls
 * without disturbing the loop. Cancelling erases from calls_ but only flags entries in running_,
 * which keeps the indices of a batch in progress. pending() and due() look at calls_ alone, so a
 * call no longer counts once its batch has begun.
 */
#include "engine/time/scheduled_calls.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine {

void ScheduledCalls::add(Handle component, const OperationInfo* op, double due) {
    calls_.push_back({component, op, due, nextOrder_++});
}

void ScheduledCalls::cancel(Handle component, std::string_view op) {
    std::erase_if(calls_, [&](const Call& c) { return c.component == component && c.op->name == op; });
    for (auto& c : running_)
        if (c.component == component && c.op->name == op) c.cancelled = true;
}

void ScheduledCalls::cancelAll(Handle component) {
    std::erase_if(calls_, [&](const Call& c) { return c.component == component; });
    for (auto& c : running_)
        if (c.component == component) c.cancelled = true;
}

bool ScheduledCalls::pending(Handle component, std::string_view op) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.component == component && c.op->name == op; });
}

double ScheduledCalls::due(Handle component, std::string_view op) const {
    double best = -1.0;
    for (const Call& c : calls_)
        if (c.component == component && c.op->name == op && (best < 0.0 || c.due < best)) best = c.due;
    return best;
}

void ScheduledCalls::runDue(double now) {
    if (calls_.empty()) return;
    running_.clear();
    for (size_t i = 0; i < calls_.size();) {
        if (calls_[i].due <= now) {
            running_.push_back(calls_[i]);
            // Removal by swapping loses the insertion order; `order` restores it among equal due
            // times in the sort below.
            calls_[i] = calls_.back();
            calls_.pop_back();
        } else {
            ++i;
        }
    }
    std::sort(running_.begin(), running_.end(), [](const Call& a, const Call& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (size_t i = 0; i < running_.size(); ++i) {
        Call c = running_[i];
        // Read only when the call's turn comes, so an earlier operation in the batch can still
        // cancel it.
        if (c.cancelled) continue;
        auto* target = static_cast<Component*>(handleTable().get(c.component));
        if (!target || target->destroyed()) continue;
        c.op->invoke(*target);
    }
    running_.clear();
}

}  // namespace engine
