// The viewer's main form: a toolbar (open a model, change the draw mode, pick a sequence) over a
// GL panel on which a 33 ms timer draws the mesh's current frame and advances it.
#pragma once

#include "heron/glUnrealMesh.h"
#include "platform/Platform.h"
#include "render/GLContext.h"

#include <array>
#include <memory>
#include <string>

class TMainForm : public platform::TForm {
  public:
    // DataFolder: the folder holding the generated model "models/Heron.uc", which opens when no
    // file is named on the command line; the program's folder unless a test gives another.
    explicit TMainForm(std::string DataFolder = platform::ProgramFolder());

    platform::TToolBar* ToolBar1;
    platform::TToolButton* ToolButton1; // opens a model
    platform::TToolButton* ToolButton2; // separator
    platform::TToolButton* ToolButton3; // changes the draw mode
    platform::TToolButton* ToolButton6; // drops down the sequence menu
    platform::TPanel* glPanel;
    platform::TTimer* Timer1;
    platform::TPopupMenu* SequencePopup;
    platform::TOpenDialog* OpenUCDialog;

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    std::unique_ptr<TUnrealMesh> Mesh;
    float Zoom = -256;
    int DrawMode = 0; // 0 .. 5
    std::array<GLfloat, 4> LightPos{0, -40, -80, 1};

    void FormCreate();
    void FormDestroy();
    void FormMouseWheel(platform::TShiftState Shift, int WheelDelta, platform::TPoint MousePos,
                        bool& Handled);
    void ToolButton1Click();
    void ToolButton3Click();
    void Timer1Timer();
    void SequenceItemClick(int index);

    // What ToolButton1Click does with the script the user chose: loads the model's four files
    // (Base_d.3d, Base_a.3d, Base.uc, Base.jpg) and rebuilds the sequence menu.
    void OpenModel(const std::string& scriptFile);
    void RebuildSequencePopup();

  private:
    std::string DataFolder;
};
