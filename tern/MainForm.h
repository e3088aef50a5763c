// The main window of tern: the whole client area is the OpenGL surface. The context is current
// only around each frame and each resize.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"

class TForm1 : public platform::TForm {
  public:
    TForm1();

    platform::TApplicationEvents* ApplicationEvents1;
    platform::TTimer* RotTimer;
    platform::TTimer* FrameTimer;

  private:
    void FormCreate();
    void FormResize();
    void ApplicationEvents1Idle(bool& Done);
    void RotTimerTimer();
    void FrameTimerTimer();
    void DrawFrame();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    float Angle = 0;
    int FrameCount = 0, FramesPerSecond = 0;
};
