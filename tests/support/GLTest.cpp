/*
 * Tests draw into a hidden window's back buffer and read it back as bytes. The fixture makes a
 * window for each test and activates its context, which ReadPixels and LoadARBProgram need, since
 * neither activates one. Dropping the window undoes both.
 */
#include "GLTest.h"

#include <SDL.h>
#include <cstdlib>
#include <stdexcept>

namespace {
void initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // SDL reads this hint when video starts, so it must come first; video that is already running
    // keeps its driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
}
} // namespace

TGLTestWindow::TGLTestWindow(int width, int height, int depthBits) : Width(width), Height(height) {
    initVideo();
    DC = CreateGLWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN, DoubleBuffered, 32,
                        depthBits);
    HPALETTE palette;
    RC = CreateGLContext(DC, DoubleBuffered, 32, depthBits, 0, 0, 0, 0, palette);
}

TGLTestWindow::~TGLTestWindow() {
    // Unwinds the activations still open, SetUp's included, so that the context is not current
    // when destroyed.
    while (GLActivationDepth() > 0)
        DeactivateGLContext();
    if (RC) DestroyGLContext(RC);
    if (DC) SDL_DestroyWindow(DC);
}

std::vector<uint8_t> TGLTestWindow::ReadPixels() const {
    std::vector<uint8_t> rows(static_cast<size_t>(Width) * Height * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadBuffer(GL_BACK);
    gl::ReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> top(rows.size());
    const size_t stride = static_cast<size_t>(Width) * 4;
    // GL returns the bottom row first: with Height 64, row 0 goes to row 63 and row 63 to row 0.
    for (int y = 0; y < Height; ++y)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>(y * stride), stride,
                    top.begin() + static_cast<ptrdiff_t>((Height - 1 - y) * stride));
    return top;
}

void GLTest::SetUp() {
    Window = std::make_unique<TGLTestWindow>();
    ActivateGLContext(Window->DC, Window->RC);
}

void GLTest::TearDown() {
    Window.reset();
}

std::string LoadARBProgram(GLenum target, GLuint& program, const std::string& text) {
    if (!program) gl::GenProgramsARB(1, &program);
    gl::BindProgramARB(target, program);
    gl::ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                         text.data());
    GLint position = 0;
    gl::GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // -1 means no error; 0 is already a rejection, at the start of the text.
    if (position == -1) return {};
    const GLubyte* message = gl::GetString(GL_PROGRAM_ERROR_STRING_ARB);
    return "rejected at " + std::to_string(position) + ": " +
           (message ? reinterpret_cast<const char*>(message) : "");
}
