// Drawing the overlay's geometry with the layer's own GL context, through the run-time binding:
// the OpenGL 2 renderer of Dear ImGui (client-side arrays, scissored triangles), textures for the
// font atlas and pictures, clearing and reading back the window's back buffer.
#pragma once

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace platform {

// A rectangle of whole pixels of the window, top left origin (right and bottom exclusive).
struct TOverlayRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One triangle of the draw data (the first of its indices in a command of a list), clipped to a
// rectangle.
struct TOverlayPiece {
    int List = 0, Command = 0;
    unsigned First = 0;
    TOverlayRect Scissor;
};

// Draws the draw data; with pieces, only their triangles, each run of pieces of one command
// clipped to the box around them. Such a box lets the triangles draw nothing outside their pieces
// but kept pixels of the same draw data, so the kept pixels go back over them afterwards.
void RenderOverlayDrawData(ImDrawData* drawData,
                           const std::vector<TOverlayPiece>* pieces = nullptr);

// The pixels of the controls that do not depend on the frame below them: those of the opaque
// one-colour rectangles the draw data fills (clipped as drawn), whatever lay there before and
// whatever is drawn on them later. Outside: the parts of the other triangles that lie outside
// every rectangle, in their order.
struct TOverlayCover {
    std::vector<TOverlayRect> Rects;
    std::vector<TOverlayPiece> Outside;
};

// False when the controls fill no such rectangle, or too much is drawn outside them. font and
// the white texel (whiteU, whiteV): ImGui's font texture and its opaque white.
bool OpaqueCover(const ImDrawData& drawData, void* font, float whiteU, float whiteV,
                 TOverlayCover& cover);

// The bytes that decide what the draw data draws (with generation, which changes whenever a
// texture it may use does), written over key (its storage is reused).
void DrawDataKey(const ImDrawData& drawData, uint64_t generation, std::vector<uint8_t>& key);

// The pixels of the rectangles as rectangles that do not overlap, in rows from the top.
std::vector<TOverlayRect> DisjointRects(const std::vector<TOverlayRect>& rects);

// The controls' pixels kept in a texture of the overlay's context, to be shown again without
// drawing them while they stay the same: drawn back as textured quads that do not overlap (a
// framebuffer blit, which llvmpipe makes wait for the frame drawn so far, measured slower).
class TOverlayCache {
  public:
    // Keeps the back buffer's pixels of the rectangles (width x height: the back buffer's size);
    // false when they cannot be kept.
    bool Capture(int width, int height, const std::vector<TOverlayRect>& rects);
    // Puts the kept pixels back into the back buffer (the window's framebuffer bound).
    void Show(int width, int height) const;
    // Deletes the texture (with its context current).
    void Release();
    // Forgets the texture, which went with its context.
    void Forget();

  private:
    unsigned Texture = 0;
    int TextureWidth = 0, TextureHeight = 0;
    std::vector<TOverlayRect> Rects;
};

// What a program's context offers that the overlay's drawing has to set aside there, read once
// per context (with it current).
struct TOverlayContextInfo {
    bool DoubleBuffered = false;
    int TextureUnits = 1, ClipPlanes = 0, VertexAttribs = 0;
    bool Texture3D = false, CubeMap = false, Rectangle = false, ColorSum = false;
    bool Multisample = false, LodBias = false, VertexProgram = false, FragmentProgram = false;
    bool Shaders = false, Buffers = false, PixelBuffers = false, Framebuffers = false;
    bool ReadFramebuffer = false;
    void (*BlendEquation)(unsigned mode) = nullptr;
    // Fences (ARB_sync): made and deleted at once, they hand what was drawn to the driver
    // without waiting for it.
    void* (*FenceSync)(unsigned condition, unsigned flags) = nullptr;
    void (*DeleteSync)(void* sync) = nullptr;
};
// Hands what the context drew so far to the driver; unlike glFlush on a single-buffered
// surface, does not wait until it is drawn when fences allow.
void SubmitOverlayFrame(const TOverlayContextInfo& info);
TOverlayContextInfo ReadOverlayContextInfo();

// The overlay drawing in a context of the program's: every piece of GL state its drawing, its
// textures and its reading of the back buffer touch is saved when this is made and set as the
// overlay's own context has it (fixed-function pipeline, texture unit 0 alone, no buffer or
// framebuffer objects bound, default pixel transfer), and put back when it goes. Saved() is false
// when the context's attribute or matrix stacks are too full to save it; nothing was changed
// then.
class TBorrowedState {
  public:
    explicit TBorrowedState(const TOverlayContextInfo& info);
    ~TBorrowedState();
    TBorrowedState(const TBorrowedState&) = delete;
    TBorrowedState& operator=(const TBorrowedState&) = delete;
    bool Saved() const { return Pushed; }

  private:
    const TOverlayContextInfo& Info;
    bool Pushed = false;
    int ActiveUnit = 0;
    float Projection[16] = {}, Modelview[16] = {}, TextureMatrix[16] = {};
    int Program = 0, ArrayBuffer = 0, ElementBuffer = 0, PackBuffer = 0, UnpackBuffer = 0;
    int DrawFramebuffer = 0, ReadFramebuffer = 0;
};

// A linear-filtered RGBA texture (top row first); 0 when the binding is not loaded.
unsigned CreateOverlayTexture(int width, int height, const uint8_t* rgba);
void DeleteOverlayTexture(unsigned texture);

// Clears the whole back buffer to the colour (0-255 components).
void ClearOverlay(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

// The back buffer's width x height pixels from the bottom left, as RGBA rows top row first.
std::vector<uint8_t> ReadBackBuffer(int width, int height);

} // namespace platform
