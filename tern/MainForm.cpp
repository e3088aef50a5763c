#include "tern/MainForm.h"

#include "render/OpenGL.h"

using namespace platform;

TForm1::TForm1() {
    Caption = "tern - clock texture demo - 2026 - the birds project";
    SetBounds(192, 110, 648, 514);
    ApplicationEvents1 = Add<TApplicationEvents>();
    ApplicationEvents1->OnIdle = [this](bool& Done) { ApplicationEvents1Idle(Done); };
    RotTimer = Add<TTimer>();
    RotTimer->Interval = 25;
    RotTimer->OnTimer = [this] { RotTimerTimer(); };
    FrameTimer = Add<TTimer>();
    FrameTimer->Interval = 1000;
    FrameTimer->OnTimer = [this] { FrameTimerTimer(); };
    OnCreate = [this] { FormCreate(); };
    OnResize = [this] { FormResize(); };
}

void TForm1::FormCreate() {
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    gl::Enable(GL_TEXTURE_2D);
    gl::ClearColor(0, 0, 1, 0);
    DeactivateGLContext();
}

void TForm1::FormResize() {
    if (!HandleAllocated() || !DC || !RC) return;
    ActivateGLContext(DC, RC);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(45, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 100);
    DeactivateGLContext();
}

void TForm1::ApplicationEvents1Idle(bool& Done) {
    Done = false;
    DrawFrame();
}

void TForm1::DrawFrame() {
    ActivateGLContext(DC, RC);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::ClearColor(0, 0, 1, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(DC);
    DeactivateGLContext();
    ++FrameCount;
}

void TForm1::RotTimerTimer() {
    Angle += 1;
    if (Angle > 360) Angle = 0;
}

void TForm1::FrameTimerTimer() {
    FramesPerSecond = FrameCount;
    FrameCount = 0;
}

int main(int argc, char** argv) {
    TForm1 form;
    return Run(argc, argv, form);
}
