/*
 * Plays keyframe clips on a tree of nodes, either through layered states with transitions or as
 * separately weighted clips. Both players step alike: they advance play times, fire the events
 * passed, sample clips into pose slots, merge the layers from the bottom up and write the result
 * to the nodes. The slots need that order: begin once per step, then for each layer start, sample
 * and merge, and write at the end. Events run component code that may stop, switch or destroy the
 * player, so a step checks after them whether it may go on.
 */
#include "engine/media/animation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/log/log.h"
#include "engine/media/enabled_list.h"

namespace engine {

// ---------------- keyframe files ----------------

void FieldCodec<Keyframe>::load(Keyframe& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return reportTypeMismatch(ctx, "a keyframe {time, position, rotation, scale}", j);
    std::string base = ctx.where;
    // Starts from an empty keyframe, so parts missing from the JSON end up unset instead of
    // keeping what `v` held before.
    v = Keyframe{};
    for (auto& [key, value] : j.items()) {
        ctx.where = base + "." + key;
        if (key == "time") {
            FieldCodec<float>::load(v.time, value, ctx);
        } else if (key == "position") {
            Vec3 p(0.f);
            FieldCodec<Vec3>::load(p, value, ctx);
            v.position = p;
        } else if (key == "rotation") {
            Quat q = kIdentityRotation;
            FieldCodec<Quat>::load(q, value, ctx);
            v.rotation = q;
        } else if (key == "scale") {
            Vec3 s(1.f);
            FieldCodec<Vec3>::load(s, value, ctx);
            v.scale = s;
        } else {
            ctx.error("unknown keyframe field '" + key + "'");
        }
    }
    // The place is put back, as the caller goes on using the context for the next value.
    ctx.where = base;
}

Json FieldCodec<Keyframe>::save(const Keyframe& v, SaveContext& ctx) {
    Json o = Json::object();
    o["time"] = v.time;
    // Only the parts this key sets are written. An unset part must stay absent, because a default
    // written in its place would become a real key after loading.
    if (v.position) o["position"] = FieldCodec<Vec3>::save(*v.position, ctx);
    if (v.rotation) o["rotation"] = FieldCodec<Quat>::save(*v.rotation, ctx);
    if (v.scale) o["scale"] = FieldCodec<Vec3>::save(*v.scale, ctx);
    return o;
}

// ---------------- sampling and blending ----------------

namespace {

using media_detail::PoseAccum;
using media_detail::PoseSlots;

void addSample(Vec3& acc, float& w, const Vec3& v, float weight) {
    if (weight <= 0.f) return;
    // Keeps a running weighted average. Samples 10 and 20 of weight 1 give 15 with a total of 2;
    // adding 30 of weight 2 mixes by 2/4 and gives 22.5, the same as (10 + 20 + 60) / 4. The first
    // sample is taken as it is, since there is nothing to mix with.
    acc = w <= 0.f ? v : glm::mix(acc, v, weight / (w + weight));
    w += weight;
}

void addSample(Quat& acc, float& w, const Quat& v, float weight) {
    if (weight <= 0.f) return;
    acc = w <= 0.f ? v : nlerp(acc, v, weight / (w + weight));
    w += weight;
}

// The keys around time t of one part: the latest at or before t (of equal times the last
// listed) and the earliest after it (of equal times the first listed).
struct Around {
    const Keyframe* before = nullptr;
    const Keyframe* after = nullptr;
    // Works on keys in any order, so tracks need no sorting. For keys at 0, 1, 1 and 2 with t = 1,
    // `before` becomes the second key at 1 and `after` the key at 2.
    void see(const Keyframe& k, float t) {
        if (k.time <= t) {
            if (!before || k.time >= before->time) before = &k;
        } else if (!after || k.time < after->time) {
            after = &k;
        }
    }
    // The part's value at t from those keys; false when no key sets it.
    template <class V, class Get, class Mix>
    bool value(float t, Get get, Mix mix, V& out) const {
        if (!before && !after) return false;
        // Before the first key and after the last one the nearest key's value is held, with no
        // extrapolation.
        if (!before) out = *get(*after);
        else if (!after) out = *get(*before);
        else {
            // With keys at 1 and 3 and t = 1.5 the fraction is 0.5 / 2 = 0.25, a quarter of the
            // way to the later key.
            float span = after->time - before->time;
            out = mix(*get(*before), *get(*after), span > 0.f ? (t - before->time) / span : 0.f);
        }
        return true;
    }
};

Vec3 mixVec(const Vec3& a, const Vec3& b, float t) { return glm::mix(a, b, t); }
Quat mixQuat(const Quat& a, const Quat& b, float t) { return nlerp(a, b, t); }

// Position in the clip's own time for an unwrapped play time.
float clipTime(const AnimationClip& clip, float time, bool loop) {
    float length = std::max(clip.length, 0.f);
    // A clip without length is sampled at its start; this also keeps the fmod below from dividing
    // by zero.
    if (length <= 0.f) return 0.f;
    if (loop) {
        // For a clip of 2 seconds, time 5 wraps to 1. fmod keeps the sign, so -0.5 needs the
        // length added and becomes 1.5.
        float t = std::fmod(time, length);
        return t < 0.f ? t + length : t;
    }
    return std::clamp(time, 0.f, length);
}

// Adds one clip's pose at `time` to the current layer. `slots` holds one slot index for each
// track, in track order, as PoseSlots::bind laid them out.
void sampleClip(const AnimationClip& clip, const int* slots, float time, bool loop, float weight,
                PoseSlots& pose) {
    if (weight <= 0.f) return;
    float t = clipTime(clip, time, loop);
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
        // A track whose node was not found is skipped; the clip's other tracks still play.
        if (!pose.node(slots[k])) continue;
        const AnimationTrack& track = clip.tracks[k];
        PoseAccum& acc = pose.layer(slots[k]);
        // One pass over the keys finds the keys around t for all three parts.
        Around position, rotation, scale;
        // Each part sees only the keys that set it, so a key with just a rotation does not break
        // the position's path between its own neighbours.
        for (const Keyframe& k : track.keys) {
            if (k.position) position.see(k, t);
            if (k.rotation) rotation.see(k, t);
            if (k.scale) scale.see(k, t);
        }
        Vec3 v;
        Quat q;
        // When no key sets the part, nothing is added and its weight stays zero, which tells
        // mergeLayer to leave that part alone.
        if (position.value(t, [](const Keyframe& k) { return &*k.position; }, mixVec, v))
            addSample(acc.position, acc.wPosition, v, weight);
        if (rotation.value(t, [](const Keyframe& k) { return &*k.rotation; }, mixQuat, q))
            addSample(acc.rotation, acc.wRotation, q, weight);
        if (scale.value(t, [](const Keyframe& k) { return &*k.scale; }, mixVec, v)) addSample(acc.scale, acc.wScale, v, weight);
    }
}

// Calls the operations of the events passed while playing from `from` to `to` (unwrapped
// seconds); `inclusive` also takes events exactly at `from` (the first step of a play).
// Returns false when an event destroyed or disabled the component that runs the clip.
bool fireEvents(Component& owner, const AnimationClip& clip, bool loop, float from, float to, bool inclusive) {
    // Time running backwards fires nothing.
    if (clip.events.empty() || to < from) return true;
    float length = clip.length;
    Ref<Component> self(&owner);
    auto fire = [&](const AnimationEvent& e) {
        bool found = false;
        // Held by handles, as an operation may destroy the others; a few fit without allocating.
        std::array<Ref<Component>, 8> few;
        std::vector<Ref<Component>> more;
        size_t count = 0;
        // The receivers are collected before any is called, because an operation may add or remove
        // components and upset this loop.
        for (auto& c : owner.object().components())
            if (!c->destroyed() && c->type().findOperation(e.operation)) {
                if (count < few.size()) few[count] = Ref<Component>(c.get());
                else more.emplace_back(c.get());
                ++count;
            }
        // A handle whose component was destroyed by an earlier receiver gives null and is passed
        // over.
        for (size_t i = 0; i < count; ++i)
            if (Component* c = (i < few.size() ? few[i] : more[i - few.size()]).get()) {
                found = true;
                c->invoke(e.operation);
            }
        if (!found)
            log::error("animation '" + clip.name + "' on '" + owner.object().name() + "': no component has an operation named '" +
                       e.operation + "'");
        return bool(self) && self->isActiveAndEnabled();
    };
    // The start is normally excluded, so an event on the border of two steps fires once: at 0.5 it
    // belongs to the step from 0 to 0.5, not to the one from 0.5 to 1. The first step includes its
    // start, or an event at time 0 would be missed.
    auto inRange = [&](float t) { return (inclusive ? t >= from : t > from) && t <= to; };
    if (!loop || length <= 0.f) {
        // Without looping, events due in the same step fire in the order listed, not sorted by
        // time.
        for (const AnimationEvent& e : clip.events)
            if (inRange(e.time) && !fire(e)) return false;
        return true;
    }
    // Every pass of a looping clip: events ordered by time across the passes crossed.
    int firstPass = int(std::floor(from / length));
    // The cap limits one step to 65 passes, so a very short clip and a long step cannot spin here
    // for long; events of later passes are dropped. For a length of 2 and a step from 1.5 to 4.5
    // the passes are 0 to 2, and an event at 1 fires once, at time 3.
    int lastPass = std::min(int(std::floor(to / length)), firstPass + 64);
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        std::vector<const AnimationEvent*> due;
        for (const AnimationEvent& e : clip.events)
            if (inRange(e.time + float(pass) * length)) due.push_back(&e);
        // A stable sort keeps the listed order for events with equal times.
        std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->time < b->time; });
        for (auto* e : due)
            if (!fire(*e)) return false;
    }
    return true;
}

// With duplicate names the first clip listed wins.
const AnimationClip* findClipIn(const std::vector<AnimationClip>& clips, const std::string& name) {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

// ---------------- pose slots ----------------

namespace media_detail {

// Gives each path one slot, shared by every track that names it; this is how clips moving the same
// node come to blend. The root is stored under the empty path, and "." is turned into that.
int PoseSlots::slotOf(const std::string& path) {
    const std::string& key = path == "." ? std::string() : path;
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i] == key) return int(i);
    paths_.push_back(key);
    slots_.push_back(Slot{.alias = int(slots_.size()), .self = key.empty()});
    return int(slots_.size() - 1);
}

void PoseSlots::bind(const std::vector<AnimationClip>& clips) {
    // Clips bound before keep their slots; slots are never taken away.
    trackSlots_.clear();
    // The slots of all tracks lie in one flat list and `clipStart_` marks where each clip begins,
    // with a closing entry at the end: clips of 2 and 3 tracks give 0, 2, 5.
    clipStart_.clear();
    for (const AnimationClip& clip : clips) {
        clipStart_.push_back(trackSlots_.size());
        for (const AnimationTrack& track : clip.tracks) trackSlots_.push_back(slotOf(track.path));
    }
    clipStart_.push_back(trackSlots_.size());
}

// Starts a step by clearing the totals. Binding is redone only when the number of clips, or of
// tracks in a clip, differs from what was bound.
void PoseSlots::begin(const std::vector<AnimationClip>& clips) {
    bool bound = clipStart_.size() == clips.size() + 1;
    for (size_t c = 0; bound && c < clips.size(); ++c)
        bound = clipStart_[c + 1] - clipStart_[c] == clips[c].tracks.size();
    if (!bound) bind(clips);
    for (Slot& s : slots_) s.total = PoseAccum{};
}

void PoseSlots::startLayer(Node& root) {
    bool moved = false;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        Node* n = &root;
        if (!s.self) {
            // The node found earlier is reused until its handle goes empty. A path that leads
            // nowhere is searched again each time, so a node added later is picked up.
            n = s.node.get();
            if (!n) {
                n = root.find(paths_[i]);
                s.node = Ref<Node>(n);
            }
        }
        if (n != s.resolved) {
            s.resolved = n;
            moved = true;
        }
    }
    if (moved)
        for (size_t i = 0; i < slots_.size(); ++i) {
            // Slots that resolve to one node take the first of them as alias, so that node is
            // merged and written once. The search ends at slot i at the latest, which matches
            // itself. It is needed only when some slot now points elsewhere.
            size_t first = 0;
            while (slots_[first].resolved != slots_[i].resolved) ++first;
            slots_[i].alias = int(first);
        }
    for (Slot& s : slots_) s.layer = PoseAccum{};
}

// Lays the sampled layer over the total of the layers below. The sample weights matter here only
// as set or not set; `weight` alone decides how far the layer covers what is beneath.
void PoseSlots::mergeLayer(float weight) {
    weight = clamp01(weight);
    if (weight <= 0.f) return;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        Node* node = s.resolved;
        if (!node || s.alias != int(i)) continue;
        const PoseAccum& pose = s.layer;
        PoseAccum& dst = s.total;
        if (pose.wPosition > 0.f) {
            // If no lower layer set this part, the node's present value is the base. With a base
            // of 10, a layer value of 20 and weight 0.25 the total becomes 12.5.
            Vec3 base = dst.wPosition > 0.f ? dst.position : node->localPosition();
            dst.position = glm::mix(base, pose.position, weight);
            dst.wPosition = 1.f;
        }
        if (pose.wRotation > 0.f) {
            Quat base = dst.wRotation > 0.f ? dst.rotation : node->localRotation();
            dst.rotation = nlerp(base, pose.rotation, weight);
            dst.wRotation = 1.f;
        }
        if (pose.wScale > 0.f) {
            Vec3 base = dst.wScale > 0.f ? dst.scale : node->localScale();
            dst.scale = glm::mix(base, pose.scale, weight);
            dst.wScale = 1.f;
        }
    }
}

void PoseSlots::write() const {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        Node* node = s.resolved;
        if (!node || s.alias != int(i)) continue;
        const PoseAccum& p = s.total;
        // Values that already match are not set again, so a pose at rest does not touch its nodes.
        if (p.wPosition > 0.f && node->localPosition() != p.position) node->setLocalPosition(p.position);
        if (p.wRotation > 0.f && node->localRotation() != p.rotation) node->setLocalRotation(p.rotation);
        if (p.wScale > 0.f && node->localScale() != p.scale) node->setLocalScale(p.scale);
    }
}

}  // namespace media_detail

// ---------------- animator ----------------

const AnimationClip* Animator::findClip(const std::string& name) const { return findClipIn(clips_.get(), name); }

int Animator::findState(int layer, const std::string& name) const {
    if (layer < 0 || layer >= int(layers_.get().size())) return -1;
    auto& states = layers_.get()[size_t(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Accepts any layer or state index, and returns null for a bad one or for a state whose clip does
// not exist.
const AnimationClip* Animator::clipOf(int layer, int state) const {
    if (layer < 0 || layer >= int(layers_.get().size()) || state < 0) return nullptr;
    auto& states = layers_.get()[size_t(layer)].states;
    return state < int(states.size()) ? findClip(states[size_t(state)].clip) : nullptr;
}

// Unlike clipOf, this needs a valid layer and state, as it indexes them unchecked. Either the
// state or its clip can ask for looping.
bool Animator::loops(int layer, int state) const {
    const AnimationClip* c = clipOf(layer, state);
    return layers_.get()[size_t(layer)].states[size_t(state)].loop || (c && c->loop);
}

void Animator::ensureRuns() {
    if (runs_.size() != layers_.get().size()) {
        runs_.resize(layers_.get().size());
        // Room for every trigger the transitions wait for, so that setting one in play (a gate
        // opening) allocates nothing; most animators have none.
        size_t triggers = 0;
        for (const AnimatorLayer& layer : layers_.get())
            for (const AnimatorTransition& t : layer.transitions) triggers += t.trigger.empty() ? 0 : 1;
        triggers_.reserve(triggers);
    }
    for (size_t i = 0; i < layers_.get().size(); ++i) {
        LayerRun& run = runs_[i];
        if (run.started) continue;
        // Set before the default state is looked up, so that an unknown one is logged once and not
        // at every step.
        run.started = true;
        const AnimatorLayer& layer = layers_.get()[i];
        // Without a named default the first state is used; a layer with no states stays at -1 and
        // is passed over by step.
        int state = layer.defaultState.empty() ? (layer.states.empty() ? -1 : 0) : findState(int(i), layer.defaultState);
        if (state < 0 && !layer.defaultState.empty())
            log::error("Animator on '" + object().name() + "': layer '" + layer.name + "' has no state '" +
                       layer.defaultState + "'");
        if (state >= 0) enter(int(i), state, 0.f, 0.f);
    }
}

// Makes `state` current, which must be a valid index in the layer. Only one outgoing state is
// kept: a fade begun during another drops the older outgoing state and fades from the one that was
// coming in.
void Animator::enter(int layer, int state, float time, float fadeSeconds) {
    LayerRun& run = runs_[size_t(layer)];
    run.started = true;
    if (fadeSeconds > 0.f && run.current.state >= 0) {
        run.previous = run.current;
        run.fade = 0.f;
        run.fadeLength = fadeSeconds;
    } else {
        run.previous = Playing{};
        run.fade = run.fadeLength = 0.f;
    }
    run.current = Playing{state, time};
    // Makes the next step include events exactly at the start time.
    run.fresh = true;
    // A missing clip is only logged. The state is entered all the same, so transitions out of it
    // by trigger still work.
    if (!clipOf(layer, state))
        log::error("Animator on '" + object().name() + "': state '" + layers_.get()[size_t(layer)].states[size_t(state)].name +
                   "' plays a clip it does not have ('" + layers_.get()[size_t(layer)].states[size_t(state)].clip + "')");
}

void Animator::setTrigger(const std::string& name) {
    // A trigger set twice is stored once, so it is good for a single transition.
    if (!isTriggerSet(name)) triggers_.push_back(name);
}

void Animator::resetTrigger(const std::string& name) { std::erase(triggers_, name); }

bool Animator::isTriggerSet(const std::string& name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::play(const std::string& state, int layer, float normalizedTime) {
    // Has to come first: it creates the run that enter needs and puts the layer in its default
    // state, which would otherwise replace the requested one at the next step.
    ensureRuns();
    int s = findState(layer, state);
    if (s < 0) {
        log::error("Animator on '" + object().name() + "': no state '" + state + "' on layer " + std::to_string(layer));
        return;
    }
    const AnimationClip* c = clipOf(layer, s);
    enter(layer, s, normalizedTime * (c ? c->length : 0.f), 0.f);
}

void Animator::crossFade(const std::string& state, float normalizedDuration, int layer) {
    ensureRuns();
    int s = findState(layer, state);
    if (s < 0) {
        log::error("Animator on '" + object().name() + "': no state '" + state + "' on layer " + std::to_string(layer));
        return;
    }
    const AnimationClip* now = clipOf(layer, runs_[size_t(layer)].current.state);
    // The duration is a fraction of the clip now playing: 0.25 of a clip of 2 seconds fades for
    // 0.5 seconds. With no current clip it is zero and the switch is immediate.
    enter(layer, s, 0.f, std::max(normalizedDuration, 0.f) * (now ? now->length : 0.f));
}

const std::string& Animator::currentState(int layer) const {
    static const std::string none;
    if (layer < 0 || layer >= int(runs_.size()) || layer >= int(layers_.get().size())) {
        // Before the first step the layer is about to enter its default state.
        if (layer >= 0 && layer < int(layers_.get().size()) && runs_.size() <= size_t(layer)) {
            const AnimatorLayer& l = layers_.get()[size_t(layer)];
            if (!l.defaultState.empty()) return l.defaultState;
            if (!l.states.empty()) return l.states.front().name;
        }
        return none;
    }
    int s = runs_[size_t(layer)].current.state;
    return s >= 0 ? layers_.get()[size_t(layer)].states[size_t(s)].name : none;
}

float Animator::normalizedTime(int layer) const {
    if (layer < 0 || layer >= int(runs_.size())) return 0.f;
    const LayerRun& run = runs_[size_t(layer)];
    const AnimationClip* c = clipOf(layer, run.current.state);
    // The time is not wrapped, so a looping clip of 2 seconds gives 2.5 after 5 seconds: two full
    // passes and a half.
    return c && c->length > 0.f ? run.current.time / c->length : 0.f;
}

bool Animator::isInTransition(int layer) const {
    if (layer < 0 || layer >= int(runs_.size())) return false;
    const LayerRun& run = runs_[size_t(layer)];
    return run.previous.state >= 0 && run.fade < run.fadeLength;
}

void Animator::takeTransitions(int layer) {
    LayerRun& run = runs_[size_t(layer)];
    const AnimatorLayer& l = layers_.get()[size_t(layer)];
    if (run.current.state < 0) return;
    const std::string& here = l.states[size_t(run.current.state)].name;
    const AnimationClip* clip = clipOf(layer, run.current.state);
    // A looping state never counts as ended, so only a trigger can lead out of it.
    bool ended = clip && !loops(layer, run.current.state) && run.current.time >= clip->length;
    for (const AnimatorTransition& t : l.transitions) {
        if (!t.from.empty() && t.from != here) continue;
        if (t.to == here) continue;
        // A transition without a trigger waits for the clip's end and must name its source state;
        // one with a trigger is taken as soon as that is set, even in mid-clip.
        if (t.trigger.empty() ? !(ended && !t.from.empty()) : !isTriggerSet(t.trigger)) continue;
        int target = findState(layer, t.to);
        if (target < 0) {
            log::error("Animator on '" + object().name() + "': transition to unknown state '" + t.to + "'");
            continue;
        }
        // The trigger is used up only when the transition is taken; one aimed at an unknown state
        // leaves it set for those that follow.
        if (!t.trigger.empty()) resetTrigger(t.trigger);
        enter(layer, target, 0.f, std::max(t.duration, 0.f) * (clip ? clip->length : 0.f));
        // One transition at most per layer and step, and the first that qualifies in list order
        // wins.
        return;
    }
}

void Animator::step(float dt) {
    ensureRuns();
    if (dt < 0.f) dt = 0.f;
    Ref<Animator> self(this);
    pose_.begin(clips_.get());
    for (size_t i = 0; i < layers_.get().size() && self; ++i) {
        int layer = int(i);
        // Transitions are tested before time advances, so a clip that ends in this step still
        // shows its final pose before the next step leaves it.
        takeTransitions(layer);
        LayerRun& run = runs_[i];
        if (run.current.state < 0) continue;

        // Advance the state being shown, firing its events.
        const AnimatorState& st = layers_.get()[i].states[size_t(run.current.state)];
        const AnimationClip* clip = clipOf(layer, run.current.state);
        bool loop = loops(layer, run.current.state);
        float from = run.current.time;
        float to = from + dt * st.speed * speed_;
        bool inclusive = run.fresh;
        run.fresh = false;
        // Stored before the events fire: an operation then reads the new time, and if it starts
        // another state, that state's time is not overwritten afterwards.
        run.current.time = to;
        // Leaving here skips the final write, so the nodes keep the pose of the previous step.
        if (clip && !fireEvents(*this, *clip, loop, from, to, inclusive)) return;
        if (!self || runs_.size() <= i) return;
        // An event may have switched the state.
        clip = clipOf(layer, run.current.state);
        loop = loops(layer, run.current.state);

        // The state fading out keeps moving.
        if (run.previous.state >= 0) {
            const AnimatorState& prev = layers_.get()[i].states[size_t(run.previous.state)];
            // The outgoing state advances at its own speed but fires no events.
            run.previous.time += dt * prev.speed * speed_;
            run.fade += dt;
            if (run.fade >= run.fadeLength) run.previous = Playing{};
        }

        pose_.startLayer(node());
        // The weight of the incoming state: 0.1 seconds into a fade of 0.4 gives 0.25, and the
        // outgoing state gets the other 0.75.
        float w = run.previous.state >= 0 && run.fadeLength > 0.f ? clamp01(run.fade / run.fadeLength) : 1.f;
        if (run.previous.state >= 0)
            if (const AnimationClip* pc = clipOf(layer, run.previous.state))
                sampleClip(*pc, pose_.tracksOf(size_t(pc - clips_.get().data())), run.previous.time,
                           loops(layer, run.previous.state), 1.f - w, pose_);
        if (clip) sampleClip(*clip, pose_.tracksOf(size_t(clip - clips_.get().data())), run.current.time, loop, w, pose_);
        // The bottom layer always counts in full, whatever weight it was given; the weight applies
        // from the second layer up.
        pose_.mergeLayer(i == 0 ? 1.f : layers_.get()[i].weight);
    }
    pose_.write();
}

void Animator::onEnable() { media_detail::EnabledList<Animator>::add(this); }
void Animator::onDisable() { media_detail::EnabledList<Animator>::remove(this); }

// ---------------- clip player ----------------

const AnimationClip* ClipPlayer::findClip(const std::string& name) const { return findClipIn(clips_.get(), name); }

int ClipPlayer::findIndex(const std::string& name) const {
    for (size_t i = 0; i < clips_.get().size(); ++i)
        if (clips_.get()[i].name == name) return int(i);
    return -1;
}

// Keeps one run for each clip, at the same index, which the other methods rely on.
void ClipPlayer::ensureRuns() {
    if (runs_.size() != clips_.get().size()) runs_.resize(clips_.get().size());
}

bool ClipPlayer::play(const std::string& name) {
    ensureRuns();
    int index = findIndex(name);
    if (index < 0) {
        log::error("ClipPlayer on '" + object().name() + "': no clip '" + name + "'");
        return false;
    }
    ClipRun& run = runs_[size_t(index)];
    // Starting a clip stops the others on its layer and leaves other layers playing. The reset
    // keeps the layer number, as it is a setting and not part of the play state.
    for (ClipRun& other : runs_)
        if (&other != &run && other.layer == run.layer) other = ClipRun{.layer = other.layer};
    run.playing = true;
    run.time = 0.f;
    run.weight = run.target = 1.f;
    run.fadeRate = 0.f;
    run.fresh = true;
    return true;
}

bool ClipPlayer::crossFade(const std::string& name, float fadeSeconds, FadeOut others) {
    if (fadeSeconds <= 0.f) {
        // The name is checked first, so a request for an unknown clip does not stop what is
        // playing.
        if (others == FadeOut::AllLayers && findIndex(name) >= 0) stop();
        return play(name);
    }
    ensureRuns();
    int index = findIndex(name);
    if (index < 0) {
        log::error("ClipPlayer on '" + object().name() + "': no clip '" + name + "'");
        return false;
    }
    ClipRun& run = runs_[size_t(index)];
    for (ClipRun& other : runs_) {
        if (&other == &run || other.weight <= 0.f) continue;
        if (others == FadeOut::SameLayer && other.layer != run.layer) continue;
        other.target = 0.f;
        // The rate comes from the present weight, so all clips reach zero together: 0.6 over 0.3
        // seconds falls by 2 per second.
        other.fadeRate = other.weight / fadeSeconds;
    }
    // A clip that is already playing, perhaps while fading out, goes on from its present time and
    // weight, which avoids a jump.
    if (!run.playing) {
        run.time = 0.f;
        run.weight = 0.f;
        run.fresh = true;
    }
    run.playing = true;
    run.target = 1.f;
    run.fadeRate = (1.f - run.weight) / fadeSeconds;
    return true;
}

void ClipPlayer::stop() {
    // The nodes are not moved back; they stay in the last pose written.
    for (ClipRun& r : runs_) r = ClipRun{.layer = r.layer};
}

void ClipPlayer::stopClip(const std::string& name) {
    int index = findIndex(name);
    if (index < 0 || size_t(index) >= runs_.size()) return;
    ClipRun& r = runs_[size_t(index)];
    r = ClipRun{.layer = r.layer};
}

void ClipPlayer::setNormalizedTime(const std::string& name, float t) {
    ensureRuns();
    int index = findIndex(name);
    if (index < 0) {
        log::error("ClipPlayer on '" + object().name() + "': no clip '" + name + "'");
        return;
    }
    // Does not start the clip. Since play resets the time to zero, a start position has to be set
    // after calling it.
    runs_[size_t(index)].time = t * clips_.get()[size_t(index)].length;
    runs_[size_t(index)].fresh = true;
}

float ClipPlayer::normalizedTime(const std::string& name) const {
    int index = findIndex(name);
    if (index < 0 || size_t(index) >= runs_.size() || clips_.get()[size_t(index)].length <= 0.f) return 0.f;
    return runs_[size_t(index)].time / clips_.get()[size_t(index)].length;
}

bool ClipPlayer::isPlaying(const std::string& name) const {
    int index = findIndex(name);
    return index >= 0 && size_t(index) < runs_.size() && runs_[size_t(index)].playing;
}

bool ClipPlayer::isPlaying() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const ClipRun& r) { return r.playing; });
}

void ClipPlayer::setLayer(const std::string& name, int layer) {
    ensureRuns();
    int index = findIndex(name);
    if (index >= 0) runs_[size_t(index)].layer = layer;
}

void ClipPlayer::step(float dt) {
    ensureRuns();
    if (dt < 0.f) dt = 0.f;
    Ref<ClipPlayer> self(this);
    // Advance and fire events of the clips fading in or playing at full weight.
    for (size_t i = 0; i < runs_.size(); ++i) {
        ClipRun& run = runs_[i];
        if (!run.playing) continue;
        const AnimationClip& clip = clips_.get()[i];
        float from = run.time;
        run.time += dt;
        bool inclusive = run.fresh;
        run.fresh = false;
        // A clip that is fading out still moves but fires no events.
        if (run.target > 0.f) {
            if (!fireEvents(*this, clip, clip.loop, from, run.time, inclusive)) return;
            if (!self) return;
        }
        if (run.fadeRate > 0.f) {
            float delta = run.fadeRate * dt;
            // The weight stops exactly at its target: 0.9 with a rate of 2 and a step of 0.1 would
            // reach 1.1 and is held at 1. That makes the equality test below reliable.
            run.weight = run.target > run.weight ? std::min(run.target, run.weight + delta)
                                                 : std::max(run.target, run.weight - delta);
            if (run.weight == run.target) run.fadeRate = 0.f;
        }
    }
    // Sample layer by layer, lowest first: each pass takes the lowest layer above the last.
    pose_.begin(clips_.get());
    // Until the first layer is found no lower bound applies, so negative layer numbers work too.
    // Clips on layers 3, 0, 3 and 5 give three passes: 0, 3, 5.
    bool any = false;
    int layer = 0;
    for (;;) {
        bool found = false;
        int next = 0;
        for (const ClipRun& r : runs_)
            if (r.playing && r.weight > 0.f && (!any || r.layer > layer) && (!found || r.layer < next)) {
                next = r.layer;
                found = true;
            }
        if (!found) break;
        any = true;
        layer = next;
        pose_.startLayer(node());
        for (size_t i = 0; i < runs_.size(); ++i) {
            const ClipRun& r = runs_[i];
            if (r.playing && r.layer == layer)
                sampleClip(clips_.get()[i], pose_.tracksOf(i), r.time, clips_.get()[i].loop, r.weight, pose_);
        }
        // Merged in full, so a higher layer replaces the lower ones in the parts it sets. Sample
        // weights only share out the pose within a layer: a clip alone on its layer shows its
        // whole pose even at weight 0.3.
        pose_.mergeLayer(1.f);
    }
    pose_.write();
    // A non-looping clip ends after its last pose was written; faded-out clips end too.
    for (size_t i = 0; i < runs_.size(); ++i) {
        ClipRun& r = runs_[i];
        if (!r.playing) continue;
        // The reset also clears the time, so normalizedTime gives 0, not 1, once a clip has
        // finished.
        if ((!clips_.get()[i].loop && r.time >= clips_.get()[i].length) || (r.target <= 0.f && r.weight <= 0.f))
            r = ClipRun{.layer = r.layer};
    }
}

void ClipPlayer::onEnable() {
    media_detail::EnabledList<ClipPlayer>::add(this);
    ensureRuns();
    // Disabling does not clear the runs, so a clip cut off by it carries on when enabled again and
    // the default clip is not started over it.
    if (playOnEnable_ && !defaultClip_.empty() && !isPlaying()) play(defaultClip_);
}

void ClipPlayer::onDisable() { media_detail::EnabledList<ClipPlayer>::remove(this); }

}  // namespace engine
