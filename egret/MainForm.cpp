#include "egret/MainForm.h"

#include "render/OpenGL.h"

#include <string>

using namespace platform;

TForm1::TForm1() {
    Caption = "egret";
    SetBounds(192, 110, 648, 514);
    ApplicationEvents1 = Add<TApplicationEvents>();
    ApplicationEvents1->OnIdle = [this](bool& Done) { ApplicationEvents1Idle(Done); };
    RotTimer = Add<TTimer>();
    RotTimer->Interval = 15;
    RotTimer->OnTimer = [this] { RotTimerTimer(); };
    FPSTimer = Add<TTimer>();
    FPSTimer->Interval = 1000;
    FPSTimer->OnTimer = [this] { FPSTimerTimer(); };
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyPress = [this](char& Key) { FormKeyPress(Key); };
    OnResize = [this] { FormResize(); };
}

void TForm1::FormCreate() {
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    gl::Enable(GL_TEXTURE_2D);
    gl::Enable(GL_DEPTH_TEST);
    gl::ClearColor(0, 0, 0, 0);
    DrawMode = 0;
    FrameCount = 0;
    SetSwapInterval(0); // no waiting for the vertical retrace, when the driver allows it
    DeactivateGLContext();
}

void TForm1::FormDestroy() {
    if (RC) DestroyGLContext(RC);
    RC = nullptr;
}

void TForm1::FormKeyPress(char&) {
    DrawMode = static_cast<uint8_t>(~DrawMode);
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
    DrawScene();
}

void TForm1::DrawScene() {
    ActivateGLContext(DC, RC);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_MODELVIEW);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::LoadIdentity();
    SwapBuffers(DC);
    ++FrameCount;
    DeactivateGLContext();
}

void TForm1::RotTimerTimer() {
    Angle += 0.1f;
    if (Angle > 360) Angle = 0;
}

void TForm1::FPSTimerTimer() {
    Caption = "egret - FPS : " + std::to_string(FrameCount) + " " +
              (DrawMode == 0 ? "Drawing as VertexArray" : "Drawing as DisplayList");
    FrameCount = 0;
}

int main(int argc, char** argv) {
    TForm1 form;
    return Run(argc, argv, form);
}
