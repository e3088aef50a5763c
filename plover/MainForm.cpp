/*
 * Builds the viewer's window, owns its rendering context and keeps the current model moving.
 * FormCreate sets up the context before it loads anything, and from then on the idle handler draws
 * a frame and adds the time that took to the animation clock. ModelKind decides which model is
 * live: 0 uses the MD2 frames with MD2FramePos, anything else uses MD3Player with its own clock.
 * Buttons and the animation list mostly just change state that the next DrawScene picks up.
 */
#include "plover/MainForm.h"

#include "base/DataFiles.h"
#include "base/Text.h"
#include "plover/LoadMD2.h"
#include "plover/LoadMD3.h"
#include "render/OpenGL.h"
#include "render/Textures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// A relative name that does not exist from the current folder is looked up beside the program,
// where the sample models lie.
std::string ResolveArgument(const std::string& name) {
    return FindCommandLineFile(name, ProgramFolder());
}

} // namespace

TProgramOption PNLevelOption(int& level) {
    return NumberOption("--pn-level", "N",
                        "start with tessellation off (0) or on at level N (1 to " +
                            std::to_string(MaxSoftwarePNLevel) + ")",
                        0, MaxSoftwarePNLevel, level);
}

// Prefers an image with the model's own name, .jpg before .tga, then the first image of the folder
// by name, and gives an empty string when there is none. OpenMD2 takes the empty string as "keep
// the texture".
std::string FindMD2Skin(const std::string& modelFile) {
    namespace fs = std::filesystem;
    const fs::path model(modelFile);
    std::error_code error;
    for (const char* extension : {".jpg", ".tga"}) {
        fs::path candidate = model;
        candidate.replace_extension(extension);
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
    std::vector<fs::path> images;
    // A bare file name has no parent path, and an empty path cannot be listed, so the current
    // folder is named explicitly.
    const fs::path folder = model.has_parent_path() ? model.parent_path() : fs::path(".");
    // The error code forms keep an unreadable folder from throwing; it simply yields no images. A
    // plain ++ on the iterator could throw.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = LowerCase(it->path().extension().string());
        if ((extension == ".jpg" || extension == ".tga") && it->is_regular_file(error))
            images.push_back(it->path());
    }
    if (images.empty()) return {};
    // Directory order is unspecified, so taking the smallest path makes the choice the same on
    // each run.
    return std::min_element(images.begin(), images.end())->string();
}

// Computes the picture pixel by pixel, four bytes each with full opacity, at the 129 by 80 size
// the constructor gives the image control.
TPicture PloverLogo() {
    // A curved triangle over a dark red field, lit from the upper left.
    TPicture logo;
    logo.Width = 129;
    logo.Height = 80;
    logo.Pixels.resize(static_cast<size_t>(logo.Width * logo.Height * 4));
    const float ax = 64, ay = 8, bx = 16, by = 72, cx = 112, cy = 72;
    for (int y = 0; y < logo.Height; ++y)
        for (int x = 0; x < logo.Width; ++x) {
            uint8_t* p = &logo.Pixels[static_cast<size_t>((y * logo.Width + x) * 4)];
            // Pixels are judged at their centres, hence the half.
            const float fx = x + 0.5f, fy = y + 0.5f;
            // Barycentric coordinates of the pixel in the triangle.
            const float d = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
            // by equals cy, so u depends on height alone: d is 96 * -64 = -6144 and u is (72 - fy)
            // / 64, which is 1 at the top corner, 0.5 at height 40 and 0 on the base.
            const float u = ((by - cy) * (fx - cx) + (cx - bx) * (fy - cy)) / d;
            const float v = ((cy - ay) * (fx - cx) + (ax - cx) * (fy - cy)) / d;
            const float w = 1 - u - v;
            // The edges bulge outwards: a pixel is inside while the product of its coordinates
            // stays above a small negative bound.
            const bool inside = u > -0.12f && v > -0.12f && w > -0.12f &&
                                u * v * w + 0.004f * (u + v + w) > 0.0016f;
            // Runs from 0.35 to 1: the top corner (u = 1) reaches 1 after clamping, the corner
            // with w = 1 gets 0.74 and the one with v = 1 stays at 0.35.
            const float shade = 0.35f + 0.65f * std::clamp(1.2f * u + 0.6f * w, 0.0f, 1.0f);
            if (inside) {
                p[0] = static_cast<uint8_t>(255 * shade);
                p[1] = static_cast<uint8_t>(235 * shade);
                p[2] = static_cast<uint8_t>(225 * shade);
            } else {
                // With 80 rows red goes from 150 down to 71, and with 129 columns blue goes from
                // 24 to 40, so neither leaves the range of a byte.
                p[0] = static_cast<uint8_t>(150 - y);
                p[1] = 16;
                p[2] = static_cast<uint8_t>(24 + x / 8);
            }
            p[3] = 255;
        }
    return logo;
}

// Only creates controls and connects handlers. Nothing here may use OpenGL, since the context is
// made later in FormCreate.
TForm1::TForm1() {
    Caption = "plover - Quake model viewer";
    SetBounds(0, 0, 789, 555);
    Position = TPosition::ScreenCenter;
    DepthBits = 32;
    // Registered in the constructor because FormCreate already reads StartPNLevel.
    ProgramOptions.push_back(PNLevelOption(StartPNLevel));

    glPanel = Add<TPanel>();
    glPanel->SetBounds(0, 0, 640, 480);
    glPanel->GLSurface = true;

    StatPanel = Add<TPanel>();
    StatPanel->Align = TAlign::Bottom;
    StatPanel->Height = 41;
    // Places a button in the bottom row and ties it to a method of the form. click is captured by
    // value since the handler runs long after this call has returned.
    auto button = [this](int left, int width, const char* caption, void (TForm1::*click)()) {
        TButton* b = StatPanel->Add<TButton>();
        b->SetBounds(left, 8, width, 25);
        b->Caption = caption;
        b->OnClick = [this, click] { (this->*click)(); };
        return b;
    };
    TRUFORMButton = button(8, 120, "turn TRUFORM off", &TForm1::TRUFORMButtonClick);
    TRUFORMLevelButton = button(136, 110, "TRUFORM Level", &TForm1::TRUFORMLevelButtonClick);
    WireframeButton = button(254, 110, "Wireframe on", &TForm1::WireframeButtonClick);
    TextureButton = button(372, 120, "turn TEXTURE off", &TForm1::TextureButtonClick);
    InfoLabel = StatPanel->Add<TLabel>();
    InfoLabel->SetBounds(504, 14, 0, 0);
    InfoLabel->Caption = "InfoLabel";

    Panel1 = Add<TPanel>();
    Panel1->Align = TAlign::Right;
    Panel1->Width = 141;
    ATILogo = Panel1->Add<TImage>();
    ATILogo->SetBounds(6, 6, 129, 80);
    ATILogo->AutoSize = true;
    ATILogo->SetPicture(PloverLogo());
    Label1 = Panel1->Add<TLabel>();
    Label1->SetBounds(8, 96, 0, 0);
    Label1->Caption = "Animation";
    AnimList = Panel1->Add<TListBox>();
    AnimList->SetBounds(8, 114, 125, 270);
    AnimList->OnClick = [this] { AnimListClick(); };
    OpenMD2Button = Panel1->Add<TButton>();
    OpenMD2Button->SetBounds(8, 404, 125, 25);
    OpenMD2Button->Caption = "Open MD2-File";
    OpenMD2Button->OnClick = [this] { OpenMD2ButtonClick(); };
    OpenMD3Button = Panel1->Add<TButton>();
    OpenMD3Button->SetBounds(8, 440, 125, 25);
    OpenMD3Button->Caption = "Open MD3-File";
    OpenMD3Button->OnClick = [this] { OpenMD3ButtonClick(); };

    ApplicationEvents = Add<TApplicationEvents>();
    ApplicationEvents->OnIdle = [this](bool& Done) { ApplicationEventsIdle(Done); };
    FrameTimer = Add<TTimer>();
    // One second, so the frames counted between two ticks are the frames per second.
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

// The order matters: device context, rendering context, extension lookup, tessellation level, then
// models and textures, which need the context to be current.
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
    // DrawScene scales the models by 1.6 or 1.3, which would change the length of the normals and
    // so the lighting; blended MD3 normals are shorter than 1 as well.
    gl::Enable(GL_NORMALIZE);
    gl::ClearColor(0.6f, 0.6f, 0.6f, 1.0f);
    TruformOn = true;
    TextureOn = true;
    PNLevel = 1;
    MD2FramePos = 0;
    MD2AnimRow = 0;

    // The driver's tessellator when it has one; else the same curved triangles are computed here,
    // up to the highest level the hardware offered.
    ReadGLExtensions();
    // The entry point is tested after ReadGLExtensions, and a null pointer selects the software
    // tessellator.
    HardwarePN = gl::PNTrianglesiATI != nullptr;
    MaxPNLevel = MaxSoftwarePNLevel;
    if (HardwarePN) {
        GLint max = 0;
        gl::GetIntegerv(GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ATI, &max);
        // At least 1, so that the level button has a valid range even when the driver reports 0.
        MaxPNLevel = std::max<int>(max, 1);
    }
    if (StartPNLevel == 0) {
        // TruformOn was set to true above, so this one toggle turns it off and brings the button's
        // caption into line.
        TRUFORMButtonClick();
    } else if (StartPNLevel > 0) {
        // The option allows levels up to the software maximum, which the driver may not reach.
        PNLevel = std::min(StartPNLevel, MaxPNLevel);
    }

    ModelKind = 0;
    FillAnimList("anims_md2.txt");
    LoadMD2Frames(Data() + "pknight/tris.md2");
    gl::Enable(GL_TEXTURE_2D);
    LoadTextureFile(Data() + "pknight/evil.jpg", MD2Texture, false);
    // Until now the idle handler returned at once; from here on there is a context and a sample
    // model to draw.
    Ready = true;

    OpenDialog1->InitialDir = OpenDialog2->InitialDir = OpenDialog3->InitialDir = Data();

    // "plover FILE.md2 [SKIN]" and "plover FOLDER/FILE.md3" open the model as the buttons do.
    const std::vector<std::string>& arguments = Application().Arguments();
    if (!arguments.empty()) {
        const std::string model = ResolveArgument(arguments[0]);
        // Any other extension, or none, is treated as an MD2 model.
        if (LowerCase(std::filesystem::path(model).extension().string()) == ".md3") {
            // The dialog passes over a player it cannot load; a name given here is reported.
            CheckMD3File(model);
            OpenMD3(model);
        } else {
            // A skin given on the command line wins over a search beside the model.
            const std::string skin =
                arguments.size() > 1 ? ResolveArgument(arguments[1]) : FindMD2Skin(model);
            OpenMD2(model, skin);
        }
    }
}

// The figures are recorded before the early return, so they exist even when no context was made.
void TForm1::FormDestroy() {
    // For the --bench line: the tessellation the frames were drawn with at the end.
    Application().BenchFigures["pn_level"] = TruformOn ? PNLevel : 0;
    Application().BenchFigures["software_pn"] = HardwarePN ? 0 : 1;
    if (!DC || !RC) return;
    DeactivateGLContext();
    // The context is made inactive before it is destroyed, and the device context it was made from
    // is released last. Clearing both handles makes a second call do no more than record the
    // figures.
    DestroyGLContext(RC);
    RC = nullptr;
    ReleaseDC(glPanel->Handle(), DC);
    DC = nullptr;
}

// Callers append file names directly, so the folder has to end with a path separator.
std::string TForm1::Data() const {
    return DataFolder.empty() ? ProgramFolder() : DataFolder;
}

// Line n of the file stands for animation row n, since AnimListClick uses the item's index as the
// row. The order of the lines therefore matters, not their text.
void TForm1::FillAnimList(const char* listFile) {
    // Read as the toolkit reads lines, but a pipe or device that gives nothing is an error too.
    const std::string fileName = Data() + listFile;
    const TFileBytes file =
        ReadFileBytes(fileName, TextFileLimit, TOverLimit::Fail, TNothingRead::CannotRead);
    if (file.Result == TFileRead::CannotOpen) throw EFOpenError(file.Message(fileName));
    if (!file.Ok()) throw EReadError(file.Message(fileName));
    AnimList->Items = SplitTextLines(
        std::string_view(reinterpret_cast<const char*>(file.Bytes.data()), file.Bytes.size()));
    // No row is selected after a change of list, and AnimListClick ignores a negative index.
    AnimList->ItemIndex = -1;
}

// The clock advances by the time DrawScene took, buffer swap included, and not by the time between
// two calls. Done is set to false to ask for the next idle call, which keeps the frames coming.
void TForm1::ApplicationEventsIdle(bool& Done) {
    if (!Ready) return;
    const uint64_t t0 = PerformanceCounter();
    DrawScene();
    const uint64_t t1 = PerformanceCounter();
    Advance(static_cast<double>(t1 - t0) / static_cast<double>(CounterFrequency));
    Done = false;
}

// An MD2 model moves at 10 frames a second, so 0.05 s adds half a frame. With a row of 40 frames
// from 0, last is 39: position 38.6 already shows frame 39, and reaching 39 goes back to 0. For
// MD3 only the clock moves here, and UpdateFrame steps the parts while drawing.
void TForm1::Advance(double seconds) {
    if (ModelKind == 0) {
        MD2FramePos += static_cast<float>(10 * seconds);
        const TMD2Animation& row = MD2Animations[static_cast<size_t>(MD2AnimRow)];
        const int last = row.FirstFrame + row.FrameCount - 1;
        if (MD2FramePos >= static_cast<float>(last))
            MD2FramePos = static_cast<float>(row.FirstFrame);
    } else {
        MD3Player.Time += static_cast<float>(seconds);
    }
}

int TForm1::MD2FrameShown() const {
    // Rounding shows the nearest frame without blending: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(MD2FramePos)); // ties to even
}

// Sets the whole view anew for each frame, so a button takes effect with the next one and nothing
// depends on what the last frame left behind.
void TForm1::DrawScene() {
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(60, static_cast<double>(glPanel->ClientWidth()) / glPanel->ClientHeight(), 1,
                     512);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::PolygonMode(GL_FRONT_AND_BACK, Wireframe ? GL_LINE : GL_FILL);

    const GLfloat light0[] = {1, -1, 1, 0}, light1[] = {1, 1, 1, 0}, light2[] = {-1, 1, 1, 0};
    const GLfloat colour1[] = {0.6f, 0.3f, 0.6f, 1}, colour2[] = {0.3f, 0.6f, 0.6f, 1};
    // Light positions are transformed by the matrix in force at the call. Set here under the
    // identity, the lights stay fixed to the viewer; after the rotations below they would turn
    // with the model. The fourth value of 0 makes them directions rather than points.
    gl::Lightfv(GL_LIGHT0, GL_POSITION, light0);
    gl::Lightfv(GL_LIGHT1, GL_POSITION, light1);
    gl::Lightfv(GL_LIGHT1, GL_DIFFUSE, colour1);
    gl::Lightfv(GL_LIGHT1, GL_SPECULAR, colour1);
    gl::Lightfv(GL_LIGHT2, GL_POSITION, light2);
    gl::Lightfv(GL_LIGHT2, GL_DIFFUSE, colour2);
    gl::Lightfv(GL_LIGHT2, GL_SPECULAR, colour2);
    gl::Enable(GL_LIGHTING);
    gl::Enable(GL_LIGHT0);
    gl::Enable(GL_LIGHT1);
    gl::Enable(GL_LIGHT2);

    gl::Color3f(1, 1, 1);
    const GLfloat specular[] = {1, 1, 1, 1}, material[] = {0.8f, 0.8f, 0.8f, 1};
    gl::Materialfv(GL_FRONT, GL_SPECULAR, specular);
    gl::Materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, material);
    gl::Materialf(GL_FRONT, GL_SHININESS, 32);

    gl::Translatef(0, 0, -100);

    if (TruformOn && HardwarePN) {
        gl::Enable(GL_PN_TRIANGLES_ATI);
        gl::PNTrianglesiATI(GL_PN_TRIANGLES_TESSELATION_LEVEL_ATI, PNLevel);
    }
    // Without the driver's tessellator the curved triangles are made here.
    TPNTessellator* software = TruformOn && !HardwarePN ? &Tessellator : nullptr;

    if (ModelKind == 0) {
        if (TextureOn) {
            gl::Enable(GL_TEXTURE_2D);
            gl::BindTexture(GL_TEXTURE_2D, MD2Texture);
            // Turns t into -t for the MD2 skin. MD3 coordinates are flipped in BlendMD3Mesh
            // instead, so this matrix is reset after drawing and must not reach the other branch.
            gl::MatrixMode(GL_TEXTURE);
            gl::LoadIdentity();
            gl::Scalef(1, -1, 1);
            gl::MatrixMode(GL_MODELVIEW);
        } else {
            gl::Disable(GL_TEXTURE_2D);
        }
        gl::PushMatrix();
        gl::Scalef(1.6f, 1.6f, 1.6f);
        // The call nearest the drawing acts first: the quarter turn about x takes the model's z
        // axis to the screen's upright y, then the model is turned 60 degrees about that upright.
        gl::Rotatef(60, 0, -1, 0);
        gl::Rotatef(90, -1, 0, 0);
        const int frame = MD2FrameShown();
        // The animation table is fixed while a file may hold fewer frames; a frame beyond them
        // draws nothing.
        if (frame >= 0 && static_cast<size_t>(frame) < MD2Frames.size())
            DrawPNTriangles(MD2Frames[static_cast<size_t>(frame)], software, PNLevel);
        gl::PopMatrix();
        gl::MatrixMode(GL_TEXTURE);
        gl::LoadIdentity();
        gl::MatrixMode(GL_MODELVIEW);
    } else {
        if (TextureOn)
            gl::Enable(GL_TEXTURE_2D);
        else
            gl::Disable(GL_TEXTURE_2D);
        gl::PushMatrix();
        gl::Translatef(0, -6, 0);
        // Read from the last call up: scaled, turned about z, then about x. The model's z axis
        // ends upright and its x axis points at the viewer.
        gl::Rotatef(90, -1, 0, 0);
        gl::Rotatef(90, 0, 0, -1);
        gl::Scalef(1.3f, 1.3f, 1.3f);
        DrawPlayer(MD3Player, MD3Player.Time, software, PNLevel);
        gl::PopMatrix();
    }

    if (HardwarePN) gl::Disable(GL_PN_TRIANGLES_ATI);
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

void TForm1::TRUFORMButtonClick() {
    TruformOn = !TruformOn;
    TRUFORMButton->Caption = TruformOn ? "turn TRUFORM off" : "turn TRUFORM on";
}

// Counts up and wraps to 1, never to 0, since switching off is the other button's task. With a
// maximum of 7 the level after 7 is 1.
void TForm1::TRUFORMLevelButtonClick() {
    PNLevel = PNLevel < MaxPNLevel ? PNLevel + 1 : 1;
}

void TForm1::WireframeButtonClick() {
    Wireframe = !Wireframe;
}

void TForm1::TextureButtonClick() {
    TextureOn = !TextureOn;
    TextureButton->Caption = TextureOn ? "turn TEXTURE off" : "turn TEXTURE on";
}

void TForm1::AnimListClick() {
    const int index = AnimList->ItemIndex;
    if (index < 0) return;
    if (ModelKind == 0) {
        // The list file may name more animations than the table has; those are ignored.
        if (static_cast<size_t>(index) >= MD2Animations.size()) return;
        MD2AnimRow = index;
        // Jumps straight to the first frame of the row; otherwise Advance would run on from the
        // old position.
        MD2FramePos = static_cast<float>(MD2Animations[static_cast<size_t>(index)].FirstFrame);
    } else {
        // No bound is needed here because SetAnimation ignores rows beyond its range.
        SetAnimation(MD3Player, static_cast<uint32_t>(index));
    }
}

// Cancelling either dialog leaves the current model as it was, as nothing is loaded until both
// names are known.
void TForm1::OpenMD2ButtonClick() {
    if (!OpenDialog2->Execute()) return;
    if (!OpenDialog3->Execute()) return;
    OpenMD2(OpenDialog2->FileName, OpenDialog3->FileName);
}

void TForm1::OpenMD2(const std::string& modelFile, const std::string& textureFile) {
    LoadMD2Frames(modelFile);
    if (!textureFile.empty()) LoadTextureFile(textureFile, MD2Texture, false);
    MD2FramePos = 0;
    FillAnimList("anims_md2.txt");
    // Switched last: if the list cannot be read the exception leaves ModelKind as it was, so the
    // model kind and the list stay in step.
    ModelKind = 0;
}

void TForm1::OpenMD3ButtonClick() {
    if (OpenDialog1->Execute()) {
        OpenMD3(OpenDialog1->FileName);
        return;
    }
    // Cancelling still switches to the MD3 player loaded earlier; with none loaded the scene is
    // empty.
    FillAnimList("anims_md3.txt");
    ModelKind = 1;
}

// Only the folder of the name counts: "players/a/upper.md3" loads all three parts from
// "players/a/". LoadPlayer appends file names to it, hence the final slash, and a bare name
// becomes "./".
void TForm1::OpenMD3(const std::string& anyFileOfPlayer) {
    std::filesystem::path folder = std::filesystem::path(anyFileOfPlayer).parent_path();
    std::string name = folder.empty() ? "./" : folder.string() + "/";
    LoadPlayer(MD3Player, name, "default");
    FillAnimList("anims_md3.txt");
    ModelKind = 1;
}
