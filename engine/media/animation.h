#pragma once
// Keyframed animation of node placements: clips, a state machine (Animator) and a simple
// player of named clips (ClipPlayer). The media system samples both after the components'
// updates each frame, in scaled game time, and writes local positions, rotations and scales.
//
// Events: an event calls the named operation on every component of the animated object that
// declares it, once each time playback passes its time (every loop of a looping clip). Only the
// state or clip being faded in (or playing alone) fires events. Operations run during the step,
// before the pose is written; they may set triggers (taken on the next step), switch states
// (the new state is posed at once, its events start on the next step) or destroy the object.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/host.h"

namespace engine {

struct AnimationClip;

namespace media_detail {

// A blended pose of one node: each part is a weighted average of the samples given so far.
struct PoseAccum {
    Vec3 position{0.f};
    Quat rotation = kIdentityRotation;
    Vec3 scale{1.f};
    float wPosition = 0.f, wRotation = 0.f, wScale = 0.f;
};

// The nodes an animation component drives and the poses it blends for them, in one array: each
// track is bound once to a slot (one per distinct path), so a step samples without lookups and
// without allocating, and the state of a slot sits together in memory.
class PoseSlots {
public:
    // Binds the tracks of clips not bound yet and clears the total pose: once per step.
    void begin(const std::vector<AnimationClip>& clips);
    // Slot of each track of clip number `clipIndex`.
    const int* tracksOf(size_t clipIndex) const { return trackSlots_.data() + clipStart_[clipIndex]; }
    // Before sampling a layer: finds the slots' nodes under `root` (a destroyed or missing node
    // is looked up again) and clears the layer pose. Slots whose paths name one node share it.
    void startLayer(Node& root);
    // The node of a slot (nullptr when its path names nothing) and where its samples go.
    Node* node(int slot) const { return slots_[size_t(slot)].resolved; }
    PoseAccum& layer(int slot) { return slots_[size_t(slots_[size_t(slot)].alias)].layer; }
    // Lays the layer pose over the total at `weight` (parts no lower layer set blend from the
    // node's present value).
    void mergeLayer(float weight);
    // Writes the parts of the total pose that differ from the nodes' present placement.
    void write() const;

private:
    struct Slot {
        Ref<Node> node;             // unset for the animated object itself
        Node* resolved = nullptr;
        int alias = 0;              // the first slot naming the same node
        bool self = false;          // the path is "" or "."
        PoseAccum layer, total;
    };
    int slotOf(const std::string& path);
    void bind(const std::vector<AnimationClip>& clips);
    std::vector<Slot> slots_;
    std::vector<std::string> paths_;  // by slot; "" for the animated object itself
    std::vector<int> trackSlots_;     // the slot of every track, clip after clip
    std::vector<size_t> clipStart_;   // by clip index: its first track in trackSlots_, then the end
};

}  // namespace media_detail

// A pose of one node at one time; parts left out are not animated by that key.
struct Keyframe {
    float time = 0.f;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;  // loads from Euler degrees [x, y, z] or [x, y, z, w]
    std::optional<Vec3> scale;
};

// {"time": 0.5, "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]}; saves only
// the parts that are set.
template <>
struct FieldCodec<Keyframe> {
    static void load(Keyframe& v, const Json& j, LoadContext& ctx);
    static Json save(const Keyframe& v, SaveContext& ctx);
    static void copy(Keyframe& d, const Keyframe& s, CloneContext&) { d = s; }
};

// Keys of one node, by path under the animated object ("" is the object itself, "Body/Arm").
// Keys are sorted by time when sampled; positions blend linearly, rotations on the short arc.
struct AnimationTrack {
    ENGINE_RECORD(AnimationTrack);
    std::string path;
    std::vector<Keyframe> keys;
    static void describe(RecordBuilder<AnimationTrack>& t) {
        SERIALIZED(path);
        SERIALIZED(keys);
    }
};

// Calls `operation` when playback passes `time` (seconds into the clip).
struct AnimationEvent {
    ENGINE_RECORD(AnimationEvent);
    float time = 0.f;
    std::string operation;
    static void describe(RecordBuilder<AnimationEvent>& t) {
        SERIALIZED(time);
        SERIALIZED(operation);
    }
};

struct AnimationClip {
    ENGINE_RECORD(AnimationClip);
    std::string name;
    float length = 1.f;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
    static void describe(RecordBuilder<AnimationClip>& t) {
        SERIALIZED(name);
        SERIALIZED(length);
        SERIALIZED(loop);
        SERIALIZED(tracks);
        SERIALIZED(events);
    }
};

// A state plays one clip at `speed`; `loop` repeats it (a clip's own loop flag also does).
struct AnimatorState {
    ENGINE_RECORD(AnimatorState);
    std::string name;
    std::string clip;
    float speed = 1.f;
    bool loop = false;
    static void describe(RecordBuilder<AnimatorState>& t) {
        SERIALIZED(name);
        SERIALIZED(clip);
        SERIALIZED(speed);
        SERIALIZED(loop);
    }
};

// Taken when `trigger` is set while in `from` ("" = any state; a transition never re-enters
// the state it is in). An empty trigger is taken when a non-looping `from` ends its clip.
// `duration` is the cross-fade, as a fraction of the current state's length (0 = a cut).
struct AnimatorTransition {
    ENGINE_RECORD(AnimatorTransition);
    std::string trigger;
    std::string from;
    std::string to;
    float duration = 0.f;
    static void describe(RecordBuilder<AnimatorTransition>& t) {
        SERIALIZED(trigger);
        SERIALIZED(from);
        SERIALIZED(to);
        SERIALIZED(duration);
    }
};

// A state machine of its own. Later layers override earlier ones on the nodes they animate,
// blended by weight. The layer starts in `defaultState` (the first state when empty).
struct AnimatorLayer {
    ENGINE_RECORD(AnimatorLayer);
    std::string name;
    float weight = 1.f;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    static void describe(RecordBuilder<AnimatorLayer>& t) {
        SERIALIZED(name);
        SERIALIZED(weight);
        SERIALIZED(defaultState);
        SERIALIZED(states);
        SERIALIZED(transitions);
    }
};

// Plays clips through per-layer state machines. Triggers stay set until a transition uses them
// (or resetTrigger). Disabling or removing the component stops it where it is.
class Animator : public Component {
    ENGINE_COMPONENT(Animator, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::clips_>("clips");
        t.template field<&Self::layers_>("layers");
        t.template field<&Self::speed_>("speed");
    }
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;
    // Jumps to `state` at `normalizedTime` (0..1 of its length). Unknown state: logged, ignored.
    void play(const std::string& state, int layer = 0, float normalizedTime = 0.f);
    // Blends from the current pose into `state` over normalizedDuration x the current state's
    // length. currentState() names the new state at once.
    void crossFade(const std::string& state, float normalizedDuration, int layer = 0);
    // The state playing (or being faded in) on `layer`; "" for an unknown layer.
    const std::string& currentState(int layer = 0) const;
    // Time in the current state over its length; keeps growing past 1 while looping (1.5 is
    // half way through the second pass).
    float normalizedTime(int layer = 0) const;
    bool isInTransition(int layer = 0) const;
    // Global playback speed multiplier.
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    int layerCount() const { return int(layers_.get().size()); }
    const AnimationClip* findClip(const std::string& name) const;

    // Advances by dt seconds, takes transitions, fires events and writes the pose. Called by the
    // media system; tests may call it directly.
    void step(float dt);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    struct Playing {
        int state = -1;
        float time = 0.f;  // seconds into the clip
    };
    struct LayerRun {
        Playing current, previous;
        float fade = 0.f, fadeLength = 0.f;  // previous fades out while fade < fadeLength
        bool started = false;
        bool fresh = true;  // events at the entry time still due
    };
    void ensureRuns();
    int findState(int layer, const std::string& name) const;
    const AnimationClip* clipOf(int layer, int state) const;
    bool loops(int layer, int state) const;
    void enter(int layer, int state, float time, float fadeSeconds);
    void takeTransitions(int layer);

    // Shared by the clones of a template; what each one plays is in runs_ and pose_.
    Shared<std::vector<AnimationClip>> clips_;
    Shared<std::vector<AnimatorLayer>> layers_;
    float speed_ = 1.f;

    std::vector<LayerRun> runs_;
    std::vector<std::string> triggers_;
    media_detail::PoseSlots pose_;
};

// Plays named clips directly. Each clip plays on a layer (0 by default); playing a clip stops
// the others on its layer, higher layers override lower ones on the nodes they animate.
class ClipPlayer : public Component {
    ENGINE_COMPONENT(ClipPlayer, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::clips_>("clips");
        t.template field<&Self::defaultClip_>("defaultClip");
        t.template field<&Self::playOnEnable_>("playOnEnable");
        OPERATION(stop);
    }
    // Starts `name` from its beginning. Unknown clip: logged, returns false.
    bool play(const std::string& name);
    // Which clips a cross-fade takes out: the others on the new clip's layer, or all others.
    enum class FadeOut { SameLayer, AllLayers };
    // Fades `name` in over fadeSeconds while the other clips (of its layer, or all of them) fade
    // out and stop.
    bool crossFade(const std::string& name, float fadeSeconds, FadeOut others = FadeOut::SameLayer);
    // Stops every clip (the pose stays as last written).
    void stop();
    void stopClip(const std::string& name);
    // Moves `name` to t of its length (it need not be playing; the pose follows next sample).
    void setNormalizedTime(const std::string& name, float t);
    float normalizedTime(const std::string& name) const;
    // True while `name` plays (a non-looping clip stops at its end).
    bool isPlaying(const std::string& name) const;
    bool isPlaying() const;
    void setLayer(const std::string& name, int layer);
    const AnimationClip* findClip(const std::string& name) const;

    // Advances by dt seconds and writes the pose. Called by the media system.
    void step(float dt);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    struct ClipRun {
        bool playing = false;
        float time = 0.f;
        float weight = 0.f;
        float target = 0.f;     // weight it fades toward
        float fadeRate = 0.f;   // weight per second
        int layer = 0;
        bool fresh = true;      // events at the start time still due
    };
    int findIndex(const std::string& name) const;
    void ensureRuns();

    Shared<std::vector<AnimationClip>> clips_;  // shared by the clones of a template
    std::string defaultClip_;
    bool playOnEnable_ = true;

    std::vector<ClipRun> runs_;
    media_detail::PoseSlots pose_;
};

}  // namespace engine
