#pragma once
// Turns the host's scene into the renderer's frame description: the main camera and light, every
// mesh and sprite renderer, particles, world-space labels and the screen-space UI. Nodes moved in
// the fixed step are drawn between their last two fixed-step placements, so motion is smooth at
// any frame rate; game logic never sees the blended placement.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "engine/platform/render_frame.h"

namespace engine {

class SceneView : public HostSystem {
public:
    explicit SceneView(Host& host) : host_(host) {}
    // Records the placement of every drawn node after each fixed step (add this system after the
    // physics system, so that bodies moved by physics are recorded where physics left them).
    void fixedStep() override;
    // The frame to draw now, for a screen of width x height pixels.
    FrameDescription build(int width, int height);
    // The same into `frame`, reusing its lists' storage (a frame loop keeps one).
    void build(int width, int height, FrameDescription& frame);
    // Turn blending between fixed steps off (screenshots of exact fixed-step states).
    void setInterpolate(bool on) { interpolate_ = on; }

private:
    struct Track {
        Vec3 prevPosition, position;
        Quat prevRotation, rotation;
        Vec3 prevScale, scale;
        uint32_t generation = 0;  // of the object's handle: 0 for a slot never recorded
        uint32_t version = 0;
        uint64_t step = 0;
    };
    // Tracks sit in pages of kTrackPage slots, made as handle slots reach them: a route with
    // more objects than any before adds a page or two, never a copy of every track (a new high
    // would otherwise move megabytes in one frame of a level change).
    static constexpr uint32_t kTrackPage = 1024;
    Track& track(uint32_t slot);
    const Track* findTrack(uint32_t slot) const;
    Mat4 placement(const Node& node, float alpha);
    // Every active object, depth first in scene order, without a function wrapper per call.
    template <class Visit>
    void forEachActiveObject(Visit&& visit);
    Host& host_;
    std::vector<std::unique_ptr<Track[]>> tracks_;  // pages, by the slot of the object's handle
    std::vector<SceneObject*> walk_;         // objects still to visit while building
    std::vector<UiDrawItem> uiScratch_;      // this frame's UI
    uint64_t step_ = 0;
    bool interpolate_ = true;
};

}  // namespace engine
