// The main window of plover: the GL panel with the model, the status panel with the TRUFORM,
// wire-frame and texture buttons and the information label, and the side panel with the logo,
// the animation list and the buttons that open models.
#pragma once

#include "platform/Platform.h"
#include "plover/PNTriangles.h"
#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <string>
#include <vector>

// The option "--pn-level N", storing the level (0 to MaxSoftwarePNLevel) in level.
platform::TProgramOption PNLevelOption(int& level);

// A skin for a model file given without one: the .jpg, else the .tga, beside the model with its
// base name; else the first .jpg or .tga of its folder by name; empty when there is none.
std::string FindMD2Skin(const std::string& modelFile);

// The logo beside the animation list.
platform::TPicture PloverLogo();

class TForm1 : public platform::TForm {
  public:
    TForm1();

    platform::TPanel* glPanel;
    platform::TPanel* StatPanel;
    platform::TButton* TRUFORMButton;
    platform::TButton* TRUFORMLevelButton;
    platform::TButton* WireframeButton;
    platform::TButton* TextureButton;
    platform::TLabel* InfoLabel;
    platform::TPanel* Panel1;
    platform::TImage* ATILogo;
    platform::TLabel* Label1;
    platform::TListBox* AnimList;
    platform::TButton* OpenMD2Button;
    platform::TButton* OpenMD3Button;
    platform::TApplicationEvents* ApplicationEvents;
    platform::TTimer* FrameTimer;
    platform::TTimer* UpdateInfoLabel;
    platform::TOpenDialog* OpenDialog1;
    platform::TOpenDialog* OpenDialog2;
    platform::TOpenDialog* OpenDialog3;

    // The level "--pn-level" asked for (-1: none); the form declares the option and reads the
    // level at start-up.
    int StartPNLevel = -1;
    // The folder of the data files (animation lists, start model); the program's when empty.
    std::string DataFolder;

    // State, public for tests.
    bool TruformOn = true, TextureOn = true, Wireframe = false;
    int PNLevel = 1, MaxPNLevel = 0;
    bool HardwarePN = false; // the driver tessellates (GL_ATI_pn_triangles)
    int FrameCount = 0, FramesPerSecond = 0;
    bool Ready = false;
    int ModelKind = 0; // 0: MD2, 1: MD3
    GLuint MD2Texture = 0;
    int MD2AnimRow = 0;
    float MD2FramePos = 0;
    uint64_t CounterFrequency = 0;
    TPNTessellator Tessellator;

    void FormCreate();
    void FormDestroy();
    void ApplicationEventsIdle(bool& Done);
    void FrameTimerTimer();
    void UpdateInfoLabelTimer();
    void TRUFORMButtonClick();
    void TRUFORMLevelButtonClick();
    void WireframeButtonClick();
    void TextureButtonClick();
    void AnimListClick();
    void OpenMD2ButtonClick();
    void OpenMD3ButtonClick();
    void DrawScene();
    // Advances the animation clocks by seconds of drawing.
    void Advance(double seconds);

    // What the open buttons do once the files are chosen.
    void OpenMD2(const std::string& modelFile, const std::string& textureFile);
    void OpenMD3(const std::string& anyFileOfPlayer);
    // The MD2 frame drawn: MD2FramePos rounded half to even.
    int MD2FrameShown() const;

  private:
    void FillAnimList(const char* listFile);
    std::string Data() const;

    HDC DC = nullptr;
    HGLRC RC = nullptr;
};
