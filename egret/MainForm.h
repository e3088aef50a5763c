// The main window of egret: the whole client area is the OpenGL surface; the caption shows the
// frames of the last second and the drawing way. The context is current only around each frame
// and each resize.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"

#include <cstdint>

class TForm1 : public platform::TForm {
  public:
    TForm1();

    platform::TApplicationEvents* ApplicationEvents1;
    platform::TTimer* RotTimer;
    platform::TTimer* FPSTimer;

  private:
    void FormCreate();
    void FormDestroy();
    void FormKeyPress(char& Key);
    void FormResize();
    void ApplicationEvents1Idle(bool& Done);
    void RotTimerTimer();
    void FPSTimerTimer();
    void DrawScene();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    uint8_t DrawMode = 0; // 0: vertex arrays, 255: display list
    float Angle = 0;
    int32_t FrameCount = 0;
};
