#pragma once
// Draws a FrameDescription with OpenGL ES 3.0 (nothing WebGL 2 lacks): lit
// instanced meshes, blob shadows, particles, world labels and the UI.

#include "engine/platform/render_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where the renderer finds its files.
struct RendererConfig {
  // Folder that texture, sprite, mesh and font paths start from; nothing
  // outside it is read. Empty: the GATECRASH_CONTENT environment variable,
  // else the build's content folder.
  std::string contentDir;
  // The baked glyph atlas: this path with ".json" (metrics) and ".png".
  std::string fontAtlas = "Fonts/Atlas";
};

// What one renderFrame() cost.
struct RenderStats {
  // Every draw call issued, the 2D layer included.
  int drawCalls = 0;
  // Mesh instances drawn (shadows and particles not counted).
  int instances = 0;
  // Triangles submitted across all calls.
  int triangles = 0;
  // Draw items skipped as out of view.
  int culled = 0;
};

class Renderer {
 public:
  explicit Renderer(RendererConfig config = {});
  // Frees GL objects: the context that was current at init() must still be.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles shaders, builds the built-in meshes and loads the font atlas. Needs a
  // current GL ES 3.0 context. Returns false with a logged reason when the
  // context cannot be used; renderFrame() then draws nothing. A missing or
  // broken font atlas is not fatal: it is logged once and text is skipped.
  bool init();

  bool ready() const;

  // The context was lost with every GL object in it (a browser may do this at any time):
  // forgets them without freeing, so init() on the restored context builds them anew. Files
  // load again on first use; the viewport size and settings stay.
  void contextLost();

  // Pixel size to render at. Until called (or after (0, 0)), the drawable size
  // of the window whose context is current.
  void setViewportSize(int width, int height);

  // Draws the frame into the current framebuffer and returns its cost. Never
  // waits for the GPU. Files seen for the first time are loaded here; a missing
  // one is logged once and drawn plain.
  RenderStats renderFrame(const FrameDescription& frame);

  // Loads every mesh file, texture and sprite the frame names without drawing,
  // so a loading screen takes the disk time instead of the first game frame.
  void preload(const FrameDescription& frame);

  // Width in pixels of one line of UI text, for laying out buttons.
  float textWidth(std::string_view text, float pixels, bool bold = false) const;

  // Reads the framebuffer as RGBA rows top to bottom. Call after renderFrame()
  // and before the window presents (presenting discards the back buffer).
  bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

  // readPixels() written to a PNG file.
  bool savePng(const std::string& path);

  // Every texture, sprite or mesh path that failed to load, in order.
  const std::vector<std::string>& missingAssets() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
