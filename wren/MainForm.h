// The main window of wren: the whole client area is the OpenGL surface; the caption reports
// frames per second and the triangle throughput.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"

#include <cstdint>
#include <string>

class TGLForm : public platform::TForm {
  public:
    TGLForm();

    platform::TApplicationEvents* ApplicationEvents;
    platform::TTimer* FPSTimer;

  private:
    void FormCreate();
    void FormDestroy();
    void FormMouseWheelDown(platform::TShiftState Shift, platform::TPoint MousePos, bool& Handled);
    void FormMouseWheelUp(platform::TShiftState Shift, platform::TPoint MousePos, bool& Handled);
    void ApplicationEventsIdle(bool& Done);
    void FPSTimerTimer();
    void DrawFrame();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    float Zoom = 50;
    int FrameCount = 0, FramesPerSecond = 0;
    int64_t TrianglesPerFrame = 0; // the terrain's, once it is built
};
