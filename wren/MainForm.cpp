#include "wren/MainForm.h"

#include "render/OpenGL.h"

#include <cstdio>

using namespace platform;

TGLForm::TGLForm() {
    Caption = "wren";
    SetBounds(0, 0, 648, 514);
    Position = TPosition::ScreenCenter;
    ApplicationEvents = Add<TApplicationEvents>();
    ApplicationEvents->OnIdle = [this](bool& Done) { ApplicationEventsIdle(Done); };
    FPSTimer = Add<TTimer>();
    FPSTimer->Interval = 1000;
    FPSTimer->OnTimer = [this] { FPSTimerTimer(); };
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnMouseWheelDown = [this](TShiftState s, TPoint p, bool& h) { FormMouseWheelDown(s, p, h); };
    OnMouseWheelUp = [this](TShiftState s, TPoint p, bool& h) { FormMouseWheelUp(s, p, h); };
}

void TGLForm::FormCreate() {
    Zoom = 50;
    InitGLBinding(DefaultGLLibrary, DefaultGLULibrary);
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    ReadGLExtensions();
    gl::ClearColor(0.0f, 0.5f, 0.8f, 0.0f);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_TEXTURE_2D);
}

void TGLForm::FormDestroy() {
    if (!RC) return;
    DeactivateGLContext();
    DestroyGLContext(RC);
    RC = nullptr;
    ReleaseDC(Handle(), DC);
}

void TGLForm::FormMouseWheelDown(TShiftState, TPoint, bool&) {
    Zoom += 0.1f;
}
void TGLForm::FormMouseWheelUp(TShiftState, TPoint, bool&) {
    Zoom -= 0.1f;
}

void TGLForm::ApplicationEventsIdle(bool& Done) {
    DrawFrame();
    SwapBuffers(DC);
    ++FrameCount;
    Done = false;
}

void TGLForm::DrawFrame() {
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TGLForm::FPSTimerTimer() {
    const double rate =
        static_cast<double>(FrameCount) * static_cast<double>(TrianglesPerFrame) / 1024.0 / 1024.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    Caption = "wren [" + std::to_string(FrameCount) + "fps / " + text + "MTris/s]";
    Application().BenchFigures["mtris_per_s"] = rate;
    FramesPerSecond = FrameCount;
    FrameCount = 0;
}

int main(int argc, char** argv) {
    Application().Title = "wren-Demo";
    TGLForm form;
    return Run(argc, argv, form);
}
