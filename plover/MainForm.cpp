#include "plover/MainForm.h"

#include "render/OpenGL.h"

#include <string>

using namespace platform;

TForm1::TForm1() {
    Caption = "plover - Quake model viewer";
    SetBounds(0, 0, 789, 555);
    Position = TPosition::ScreenCenter;
    DepthBits = 32;

    glPanel = Add<TPanel>();
    glPanel->SetBounds(0, 0, 640, 480);
    glPanel->GLSurface = true;

    StatPanel = Add<TPanel>();
    StatPanel->Align = TAlign::Bottom;
    StatPanel->Height = 41;
    auto button = [this](int left, int width, const char* caption) {
        TButton* b = StatPanel->Add<TButton>();
        b->SetBounds(left, 8, width, 25);
        b->Caption = caption;
        return b;
    };
    TRUFORMButton = button(8, 120, "turn TRUFORM off");
    TRUFORMLevelButton = button(136, 110, "TRUFORM Level");
    WireframeButton = button(254, 110, "Wireframe on");
    TextureButton = button(372, 120, "turn TEXTURE off");
    InfoLabel = StatPanel->Add<TLabel>();
    InfoLabel->SetBounds(504, 14, 0, 0);
    InfoLabel->Caption = "InfoLabel";

    Panel1 = Add<TPanel>();
    Panel1->Align = TAlign::Right;
    Panel1->Width = 141;
    ATILogo = Panel1->Add<TImage>();
    ATILogo->SetBounds(6, 6, 129, 80);
    ATILogo->AutoSize = true;
    Label1 = Panel1->Add<TLabel>();
    Label1->SetBounds(8, 96, 0, 0);
    Label1->Caption = "Animation";
    AnimList = Panel1->Add<TListBox>();
    AnimList->SetBounds(8, 114, 125, 270);
    OpenMD2Button = Panel1->Add<TButton>();
    OpenMD2Button->SetBounds(8, 404, 125, 25);
    OpenMD2Button->Caption = "Open MD2-File";
    OpenMD3Button = Panel1->Add<TButton>();
    OpenMD3Button->SetBounds(8, 440, 125, 25);
    OpenMD3Button->Caption = "Open MD3-File";

    ApplicationEvents = Add<TApplicationEvents>();
    ApplicationEvents->OnIdle = [this](bool& Done) { ApplicationEventsIdle(Done); };
    FrameTimer = Add<TTimer>();
    FrameTimer->Interval = 1000;
    FrameTimer->OnTimer = [this] { FrameTimerTimer(); };
    UpdateInfoLabel = Add<TTimer>();
    UpdateInfoLabel->Interval = 100;
    UpdateInfoLabel->OnTimer = [this] { UpdateInfoLabelTimer(); };

    OpenDialog1 = Add<TOpenDialog>();
    OpenDialog1->DefaultExt = "*.md3";
    OpenDialog1->Filter = "Quake3-Modelfile|*.md3";
    OpenDialog2 = Add<TOpenDialog>();
    OpenDialog2->DefaultExt = "md2";
    OpenDialog2->Filter = "Quake2-Modelfile|*.md2";
    OpenDialog3 = Add<TOpenDialog>();
    OpenDialog3->DefaultExt = "*.tga";
    OpenDialog3->Filter = "Texture|*.jpg;*.tga";

    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
}

void TForm1::FormCreate() {
    CounterFrequency = PerformanceFrequency();
    DC = GetDC(glPanel->Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 32, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    // The context draws on the panel: its default viewport is the panel's rectangle.
    const TGLViewport panel = glPanel->GLViewport();
    gl::Viewport(panel.X, panel.Y, panel.Width, panel.Height);

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_NORMALIZE);
    gl::ClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    TruformOn = true;
    TextureOn = true;
    PNLevel = 1;
    Ready = true;

    OpenDialog1->InitialDir = OpenDialog2->InitialDir = OpenDialog3->InitialDir = ProgramFolder();
}

void TForm1::FormDestroy() {
    if (!DC || !RC) return;
    DeactivateGLContext();
    DestroyGLContext(RC);
    RC = nullptr;
    ReleaseDC(glPanel->Handle(), DC);
}

void TForm1::ApplicationEventsIdle(bool& Done) {
    if (!Ready) return;
    DrawScene();
    Done = false;
}

void TForm1::DrawScene() {
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(DC);
    ++FrameCount;
}

void TForm1::FrameTimerTimer() {
    FramesPerSecond = FrameCount;
    FrameCount = 0;
}

void TForm1::UpdateInfoLabelTimer() {
    InfoLabel->Caption = "PN-Level = " + std::to_string(PNLevel) + "/" +
                         std::to_string(MaxPNLevel) + "   " +
                         "FPS = " + std::to_string(FramesPerSecond);
}

int main(int argc, char** argv) {
    TForm1 form;
    return Run(argc, argv, form);
}
