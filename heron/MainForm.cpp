/*
 * Creates the viewer's controls, owns the GL context and drives one TUnrealMesh. The constructor
 * only builds and wires the controls; FormCreate makes the context and then the mesh, and starts
 * the timer last. From then on each tick draws the frame the mesh holds and advances it, while the
 * toolbar, menu and wheel handlers just change the state the next tick reads: Zoom, DrawMode and
 * the mesh's current sequence and frame. FormDestroy releases the context at the end.
 */
#include "heron/MainForm.h"

#include "base/DataFiles.h"
#include "heron/ToolbarGlyphs.h"

#include <filesystem>

using namespace platform;

TMainForm::TMainForm(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
    Caption = "Unreal Mesh Viewer";
    SetBounds(192, 110, 649, 543);

    ToolBar1 = Add<TToolBar>();
    ToolBar1->Flat = true;
    ToolButton1 = ToolBar1->Add<TToolButton>();
    ToolButton1->SetGlyph(OpenGlyph());
    ToolButton1->OnClick = [this] { ToolButton1Click(); };
    ToolButton2 = ToolBar1->Add<TToolButton>();
    ToolButton2->Style = TToolButtonStyle::Separator;
    ToolButton3 = ToolBar1->Add<TToolButton>();
    ToolButton3->Hint = "Change drawmode";
    ToolButton3->SetGlyph(DrawModeGlyph());
    ToolButton3->OnClick = [this] { ToolButton3Click(); };
    SequencePopup = Add<TPopupMenu>();
    ToolButton6 = ToolBar1->Add<TToolButton>();
    ToolButton6->Hint = "Select Animationsequence";
    ToolButton6->SetGlyph(SequenceGlyph());
    ToolButton6->Style = TToolButtonStyle::DropDown;
    ToolButton6->DropdownMenu = SequencePopup;

    glPanel = Add<TPanel>();
    glPanel->Align = TAlign::Client;
    glPanel->GLSurface = true;

    Timer1 = Add<TTimer>();
    Timer1->Interval = 33;
    // The timer stays off until FormCreate has made the context and the mesh, because Timer1Timer
    // uses both without checking them.
    Timer1->Enabled = false;
    Timer1->OnTimer = [this] { Timer1Timer(); };

    OpenUCDialog = Add<TOpenDialog>();
    OpenUCDialog->DefaultExt = "uc";
    OpenUCDialog->Filter = "UnrealScript (*.uc)|*.uc";
    OpenUCDialog->Title = "Select Unrelascript for Mesh";

    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnMouseWheel = [this](TShiftState shift, int delta, TPoint pos, bool& handled) {
        FormMouseWheel(shift, delta, pos, handled);
    };
}

void TMainForm::FormCreate() {
    InitGLBinding();
    DC = glPanel->Handle();
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);

    gl::Enable(GL_DEPTH_TEST);
    // Equal depths pass too, which matters in draw mode 5, where the same triangles are drawn a
    // second time as lines.
    gl::DepthFunc(GL_LEQUAL);
    gl::ClearColor(0.5f, 0.5f, 0.5f, 0);

    Mesh = std::make_unique<TUnrealMesh>();
    Timer1->Enabled = true;
    Zoom = -256;
    RebuildSequencePopup();

    // "heron FILE.uc": the model opens as if it had been chosen in the dialog. A relative name
    // that is not found from the current folder is looked up beside the program, where the sample
    // models lie ("heron models/Heron.uc" from anywhere). Without a file named, the generated
    // heron opens when it lies in the data folder.
    const std::string defaultScript =
        (std::filesystem::path(DataFolder) / "models" / "Heron.uc").string();
    // With an error code passed, a missing or unreadable path gives false here instead of an
    // exception, and the viewer starts without a model.
    std::error_code error;
    if (Application().Arguments().empty()) {
        if (std::filesystem::is_regular_file(defaultScript, error)) OpenModel(defaultScript);
    } else {
        OpenModel(FindCommandLineFile(Application().Arguments().front(), ProgramFolder()));
    }
}

void TMainForm::FormDestroy() {
    // For the --bench line: the triangles of the model shown at the end.
    if (Mesh) Application().BenchFigures["triangles"] = static_cast<double>(Mesh->Triangles.size());
    // The context is made not current before it is deleted.
    DeactivateGLContext();
    if (RC) DestroyGLContext(RC);
    RC = nullptr;
    DC = nullptr;
}

void TMainForm::FormMouseWheel(TShiftState, int WheelDelta, TPoint, bool&) {
    // A wheel delta of 120 moves the model 12 units nearer, for example from -256 to -244.
    Zoom += WheelDelta * 0.1f;
}

void TMainForm::ToolButton1Click() {
    if (OpenUCDialog->Execute()) OpenModel(OpenUCDialog->FileName);
}

void TMainForm::OpenModel(const std::string& scriptFile) {
    // The base name is the script's name without its three-character extension ".uc".
    const std::string base =
        scriptFile.substr(0, scriptFile.size() - std::min<size_t>(3, scriptFile.size()));
    // For "models/Heron.uc" the four names are Heron_d.3d, Heron_a.3d, Heron.uc and Heron.jpg in
    // "models". The menu is rebuilt only after loading returns, since its items hold indices into
    // the mesh's sequences.
    Mesh->LoadFromFiles(base + "_d.3d", base + "_a.3d", base + ".uc", base + ".jpg");
    RebuildSequencePopup();
}

void TMainForm::RebuildSequencePopup() {
    SequencePopup->Clear();
    // Each item captures its index by value. The index serves for Sequences as well, because names
    // and sequences are stored in the same order.
    for (size_t k = 0; k < Mesh->SequenceNames.size(); ++k)
        SequencePopup->Add(Mesh->SequenceNames[k],
                           [this, k] { SequenceItemClick(static_cast<int>(k)); });
}

void TMainForm::SequenceItemClick(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Mesh->Sequences.size()) return;
    Mesh->CurrentSequence = index;
    // Advance only tests for the end of a sequence, so the start has to be set here. Otherwise a
    // switch from frame 5 to a sequence starting at 40 would first play frames 5 to 39.
    Mesh->CurrentFrame = Mesh->Sequences[static_cast<size_t>(index)].StartFrame;
}

void TMainForm::ToolButton3Click() {
    DrawMode = DrawMode == 5 ? 0 : DrawMode + 1;
}

void TMainForm::Timer1Timer() {
    // The viewport is read anew on every tick, so projection and aspect ratio follow a resized
    // panel.
    const TGLViewport viewport = glPanel->GLViewport();
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Viewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
    glu::Perspective(60, static_cast<double>(viewport.Width) / viewport.Height, 1, 1024);

    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Translatef(0, 0, Zoom);

    // Modes: 0 lit and textured, 1 textured, 2 lit without texture, 3 plain white, 4 textured
    // lines, 5 textured with a wireframe on top. Both switches are set in each tick because GL
    // keeps the state of the previous one.
    const bool lit = DrawMode == 0 || DrawMode == 2;
    const bool textured = DrawMode != 2 && DrawMode != 3;
    if (lit) {
        gl::Enable(GL_LIGHTING);
        gl::Enable(GL_LIGHT0);
        gl::Lightfv(GL_LIGHT0, GL_POSITION, LightPos.data()); // after the zoom: moves with it
    } else {
        gl::Disable(GL_LIGHTING);
    }
    if (textured) {
        gl::Enable(GL_TEXTURE_2D);
        gl::BindTexture(GL_TEXTURE_2D, Mesh->Texture);
    } else {
        gl::Disable(GL_TEXTURE_2D);
    }
    gl::PolygonMode(GL_FRONT_AND_BACK, DrawMode == 4 ? GL_LINE : GL_FILL);

    // White leaves the texture's colours as they are under GL's default texture environment, and
    // it is also the colour of the unlit, untextured modes.
    gl::Color3f(1, 1, 1);
    Mesh->Draw();

    if (DrawMode == 5) { // white wireframe over the textured model
        gl::Enable(GL_POLYGON_OFFSET_FILL);
        gl::PolygonOffset(8, 4);
        gl::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl::Disable(GL_TEXTURE_2D);
        Mesh->Draw();
        gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl::Disable(GL_POLYGON_OFFSET_FILL);
    }

    SwapBuffers(DC);
    // Advancing after the swap lets a newly chosen sequence show its start frame first. A step of
    // 1 is a thirtieth of a second to Advance, close to the timer's 33 ms.
    Mesh->Advance(1);
}
