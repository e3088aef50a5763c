// Off-screen OpenGL for tests: a hidden window on SDL's off-screen driver with a context made
// through render/, and pixel read-back. GLTest is a fixture whose context is current in each test.
#pragma once

#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <gtest/gtest.h>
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

class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TGLTestWindow> Window;
};
