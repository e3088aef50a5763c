// Off-screen OpenGL for tests: a hidden window on SDL's off-screen driver with a context made
// through render/, and pixel read-back. GLTest is a fixture whose context is current in each test.
#pragma once

#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TGLTestWindow {
  public:
    explicit TGLTestWindow(int width = 64, int height = 64, int depthBits = 24);
    ~TGLTestWindow();
    TGLTestWindow(const TGLTestWindow&) = delete;
    TGLTestWindow& operator=(const TGLTestWindow&) = delete;

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    int Width, Height;

    // The back buffer as RGBA bytes, top row first.
    std::vector<uint8_t> ReadPixels() const;
};

// Loads ARB program text into program (a new object when it is 0) and binds it to target; the
// driver's complaint ("rejected at POSITION: MESSAGE"), or empty when it accepts the text.
std::string LoadARBProgram(GLenum target, GLuint& program, const std::string& text);

class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TGLTestWindow> Window;
};
