// Rendering contexts over SDL's GL contexts. The pixel format of the WGL model becomes the set of
// SDL_GL attributes actually obtained; its number is a stable id of those attributes, kept with
// the window. Activation keeps a per-thread depth and last pixel format and a process-wide list
// of contexts current in some thread, so that a context is current in one thread at most.
#include "render/GLContext.h"

#include "render/OpenGL.h"

#include <SDL.h>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {
thread_local int ActivationDepth = 0;
thread_local int LastPixelFormat = 0;

std::mutex ActiveLock;
std::vector<HGLRC>& ActiveContexts() {
    static std::vector<HGLRC> list;
    return list;
}

const char* const PixelFormatKey = "birds.pixelformat";

// The pixel-format number: the obtained configuration in a small mixed-radix number, never 0,
// so that equal configurations have equal numbers and the description can be read back from it.
int FormatId(const TPixelFormatDescription& d) {
    int id = 1 + d.ColorBits / 8;
    id = id * 8 + d.AlphaBits / 8;
    id = id * 8 + d.DepthBits / 8;
    id = id * 8 + d.StencilBits / 8;
    id = id * 16 + std::min(d.AccumBits / 8, 15);
    id = id * 2 + (d.DoubleBuffered ? 1 : 0);
    return id * 2 + (d.Stereo ? 1 : 0);
}

TPixelFormatDescription DescribeId(int id) {
    TPixelFormatDescription d;
    if (id <= 0) return d;
    d.Stereo = id % 2;
    id /= 2;
    d.DoubleBuffered = id % 2;
    id /= 2;
    d.AccumBits = id % 16 * 8;
    id /= 16;
    d.StencilBits = id % 8 * 8;
    id /= 8;
    d.DepthBits = id % 8 * 8;
    id /= 8;
    d.AlphaBits = id % 8 * 8;
    id /= 8;
    d.ColorBits = (id - 1) * 8;
    return d;
}

struct TRequest {
    int Red, Green, Blue, Alpha, Depth, Stencil, Accum;
    bool DoubleBuffered, Stereo;
};

void ApplyRequest(const TRequest& r) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r.Red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, r.Green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, r.Blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, r.Alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.Depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, r.Stencil);
    const int accumChannel = r.Accum / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumChannel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumChannel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumChannel);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumChannel);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.DoubleBuffered ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_STEREO, r.Stereo ? 1 : 0);
}

// Requests from the exact one to ever plainer ones, as ChoosePixelFormat settles for the closest.
std::vector<TRequest> Fallbacks(TRequest r) {
    std::vector<TRequest> list{r};
    auto step = [&list, &r](bool applies, auto change) {
        if (!applies) return;
        change();
        list.push_back(r);
    };
    step(r.Depth > 24, [&r] { r.Depth = 24; });
    step(r.Stereo, [&r] { r.Stereo = false; });
    step(r.Accum > 0, [&r] { r.Accum = 0; });
    step(r.Stencil > 0, [&r] { r.Stencil = 0; });
    step(r.Alpha > 0, [&r] { r.Alpha = 0; });
    step(r.Depth > 16, [&r] { r.Depth = 16; });
    return list;
}

TPixelFormatDescription ReadDescription() {
    auto get = [](SDL_GLattr a) {
        int v = 0;
        SDL_GL_GetAttribute(a, &v);
        return v;
    };
    TPixelFormatDescription d;
    d.AlphaBits = get(SDL_GL_ALPHA_SIZE);
    d.ColorBits =
        get(SDL_GL_RED_SIZE) + get(SDL_GL_GREEN_SIZE) + get(SDL_GL_BLUE_SIZE) + d.AlphaBits;
    d.DepthBits = get(SDL_GL_DEPTH_SIZE);
    d.StencilBits = get(SDL_GL_STENCIL_SIZE);
    d.AccumBits = get(SDL_GL_ACCUM_RED_SIZE) + get(SDL_GL_ACCUM_GREEN_SIZE) +
                  get(SDL_GL_ACCUM_BLUE_SIZE) + get(SDL_GL_ACCUM_ALPHA_SIZE);
    d.DoubleBuffered = get(SDL_GL_DOUBLEBUFFER) != 0;
    d.Stereo = get(SDL_GL_STEREO) != 0;
    return d;
}
} // namespace

namespace {
TRequest MakeRequest(GLContextOptions options, int colorBits, int depthBits, int stencilBits,
                     int accumBits) {
    TRequest r{};
    const int bits = colorBits & 0xFF;
    if (bits >= 24)
        r.Red = r.Green = r.Blue = 8;
    else if (bits >= 15)
        r.Red = 5, r.Green = 6, r.Blue = 5;
    else
        r.Red = r.Green = r.Blue = 3;
    r.Alpha = bits >= 32 ? 8 : 0;
    r.Depth = depthBits & 0xFF;
    r.Stencil = stencilBits & 0xFF;
    r.Accum = accumBits & 0xFF;
    r.DoubleBuffered = (options & DoubleBuffered) != 0;
    r.Stereo = (options & Stereo) != 0;
    return r;
}
} // namespace

HDC CreateGLWindow(const char* title, int x, int y, int width, int height, unsigned flags,
                   GLContextOptions options, int colorBits, int depthBits, int stencilBits,
                   int accumBits) {
    // SDL unloads the GL driver with the last GL window; keep it loaded for the life of the
    // process instead, so that windows come and go without the driver being torn down each time.
    static const bool driverPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)driverPinned;
    const TRequest r = MakeRequest(options, colorBits, depthBits, stencilBits, accumBits);
    for (const TRequest& attempt : Fallbacks(r)) {
        ApplyRequest(attempt);
        if (SDL_Window* window =
                SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL))
            return window;
    }
    throw EOSError(SDL_GetError());
}

HGLRC CreateGLContext(HDC dc, GLContextOptions options, int colorBits, int depthBits,
                      int stencilBits, int accumBits, int /*auxBuffers*/, int /*layer*/,
                      HPALETTE& palette) {
    palette = nullptr;
    if (!GLBindingLoaded() && !InitGLBinding(DefaultGLLibrary, DefaultGLULibrary))
        throw EOSError(GLBindingError());
    if (!dc) throw EOSError("Invalid window handle");

    const TRequest r = MakeRequest(options, colorBits, depthBits, stencilBits, accumBits);
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = nullptr;
    for (const TRequest& attempt : Fallbacks(r)) {
        ApplyRequest(attempt);
        context = SDL_GL_CreateContext(dc);
        if (context) break;
    }
    if (!context) throw EOSError(SDL_GetError());

    // SDL makes a new context current; WGL does not. Describe it, then restore the caller's.
    SDL_SetWindowData(dc, PixelFormatKey,
                      reinterpret_cast<void*>(static_cast<intptr_t>(FormatId(ReadDescription()))));
    SDL_GL_MakeCurrent(previousWindow, previousContext);

    LastPixelFormat = 0;
    return context;
}

int GetPixelFormat(HDC dc) {
    if (!dc) return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(SDL_GetWindowData(dc, PixelFormatKey)));
}

TPixelFormatDescription DescribePixelFormat(HDC dc) {
    return DescribeId(GetPixelFormat(dc));
}

void ActivateGLContext(HDC dc, HGLRC rc) {
    if (!dc) throw EAssertionFailed("DC must not be 0");
    if (!rc) throw EAssertionFailed("RC must not be 0");
    if (ActivationDepth > 0) {
        if (SDL_GL_GetCurrentWindow() != dc || SDL_GL_GetCurrentContext() != rc)
            throw EAssertionFailed("Incoherent DC/RC pair.");
        ++ActivationDepth;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(ActiveLock);
        auto& list = ActiveContexts();
        if (std::find(list.begin(), list.end(), rc) != list.end())
            throw EOpenGLException("Rendering context already active in another thread.");
        if (SDL_GL_MakeCurrent(dc, rc) != 0) throw EOpenGLException("wglMakeCurrent failed");
        list.push_back(rc);
    }
    ++ActivationDepth;
    const int format = GetPixelFormat(dc);
    if (format != LastPixelFormat) {
        ReadGLExtensions();
        LastPixelFormat = format;
    }
}

void DeactivateGLContext() {
    if (ActivationDepth <= 0) return;
    if (--ActivationDepth > 0) return;
    std::lock_guard<std::mutex> guard(ActiveLock);
    auto& list = ActiveContexts();
    list.erase(std::remove(list.begin(), list.end(), SDL_GL_GetCurrentContext()), list.end());
    if (SDL_GL_MakeCurrent(nullptr, nullptr) != 0) throw EOpenGLException("wglMakeCurrent failed");
}

bool DestroyGLContext(HGLRC rc) {
    if (!rc) return false;
    {
        std::lock_guard<std::mutex> guard(ActiveLock);
        auto& list = ActiveContexts();
        list.erase(std::remove(list.begin(), list.end(), rc), list.end());
    }
    if (SDL_GL_GetCurrentContext() == rc) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        ActivationDepth = 0;
    }
    SDL_GL_DeleteContext(rc);
    return true;
}

int GLActivationDepth() {
    return ActivationDepth;
}
