// wren's window: a textured heightmap terrain held once in a vertex buffer object and drawn as
// nine mirrored tiles per frame; the caption reports frames per second and the triangle
// throughput, the wheel moves the camera, "i" shows the buffer's size.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <string>

// Triangles drawn per frame for a terrain of VertexCount vertices: nine copies of two triangles
// per quad.
int64_t TrianglesPerFrame(int32_t VertexCount);

// The caption after a second of FrameCount frames: "wren [10fps / 11.2MTris/s]", the rate in
// 2^20 triangles per second rounded to three significant digits and shown with one decimal.
std::string FrameRateCaption(int FrameCount, int64_t TrianglesPerFrame);

// True when Name equals, in any letter case, one of the space-separated words of Extensions.
bool ExtensionListContains(const char* Extensions, const std::string& Name);
// The same for the current context's extension string.
bool IsExtensionSupported(const std::string& Name);

class TGLForm : public platform::TForm {
  public:
    // DataFolder: the folder holding "terrain.jpg" and "hm1k.bmp"; the program's folder unless a
    // test gives another.
    explicit TGLForm(std::string DataFolder = platform::ProgramFolder());

    platform::TApplicationEvents* ApplicationEvents;
    platform::TTimer* FPSTimer;

    void FormCreate();
    void FormDestroy();
    void FormKeyPress(char& Key);
    void FormMouseWheelDown(platform::TShiftState Shift, platform::TPoint MousePos, bool& Handled);
    void FormMouseWheelUp(platform::TShiftState Shift, platform::TPoint MousePos, bool& Handled);
    void ApplicationEventsIdle(bool& Done);
    void FPSTimerTimer();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    float Zoom = 50; // camera distance
    GLuint TerrainTexture = 0;
    int FrameCount = 0;      // frames drawn since the last timer tick
    int FramesPerSecond = 0; // the last such count

  private:
    std::string DataFolder;

    std::string DataFile(const std::string& name) const;
    void DrawFrame();
};
