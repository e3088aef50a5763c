// The main window of plover: the GL panel with the model, the status panel with the TRUFORM,
// wire-frame and texture buttons and the information label, and the side panel with the logo,
// the animation list and the buttons that open models.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"

#include <cstdint>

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

  private:
    void FormCreate();
    void FormDestroy();
    void ApplicationEventsIdle(bool& Done);
    void FrameTimerTimer();
    void UpdateInfoLabelTimer();
    void DrawScene();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    bool TruformOn = true, TextureOn = true, Wireframe = false;
    int PNLevel = 1, MaxPNLevel = 0;
    int FrameCount = 0, FramesPerSecond = 0;
    bool Ready = false;
    uint64_t CounterFrequency = 0;
};
