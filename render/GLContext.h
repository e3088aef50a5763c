// Rendering contexts on a window: creation with a requested pixel format, activation with a
// per-thread depth, deactivation and deletion. A device context (HDC) is the SDL window a
// context draws on; a rendering context (HGLRC) is an SDL GL context.
#pragma once

#include <stdexcept>
#include <string>

struct SDL_Window;
using HDC = SDL_Window*;
using HGLRC = void*;
using HPALETTE = void*;

enum GLContextOption : unsigned { DoubleBuffered = 1, SupportGDI = 2, Stereo = 4 };
using GLContextOptions = unsigned; // a set of GLContextOption bits

// Context-list and make-current failures.
class EOpenGLException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failed platform call, with the platform's error text.
class EOSError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A violated precondition ("DC must not be 0", ...).
class EAssertionFailed : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Creates a window whose surface has the closest available pixel format to the request. The
// window system fixes a window's pixel format when the window is created (as SetPixelFormat does
// on a device context), so every window that is to carry a context is made here; flags are SDL
// window flags (SDL_WINDOW_OPENGL is added). Raises EOSError with the platform's text on failure.
HDC CreateGLWindow(const char* title, int x, int y, int width, int height, unsigned flags,
                   GLContextOptions options, int colorBits, int depthBits, int stencilBits = 0,
                   int accumBits = 0);

// Creates a context on dc with the closest available configuration to the request (a depth of
// 32 bits falls back to 24, then 16; stencil, accumulation, stereo and alpha are dropped when
// unavailable). Loads the binding first if it is not loaded. Palette is always null here.
// The calling thread's current context is unchanged; its last pixel format is reset to 0.
HGLRC CreateGLContext(HDC dc, GLContextOptions options, int colorBits, int depthBits,
                      int stencilBits, int accumBits, int auxBuffers, int layer, HPALETTE& palette);
void ActivateGLContext(HDC dc, HGLRC rc);
void DeactivateGLContext();
bool DestroyGLContext(HGLRC rc);

// The pixel-format number of dc: a stable id of the configuration its context obtained,
// 0 before a context was created on it. It counts bits in whole bytes (a 5-6-5 colour buffer
// is 16 bits, a 3-3-2 one reads back as 8) and accumulation bits up to 120.
int GetPixelFormat(HDC dc);
// The configuration obtained for dc's last context.
struct TPixelFormatDescription {
    int ColorBits = 0, AlphaBits = 0, DepthBits = 0, StencilBits = 0, AccumBits = 0;
    bool DoubleBuffered = false, Stereo = false;
};
TPixelFormatDescription DescribePixelFormat(HDC dc);

// This thread's activation depth (for tests).
int GLActivationDepth();
