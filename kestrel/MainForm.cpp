/*
 * Prepares OpenGL once when the form is created, then draws from the idle handler by replaying
 * display lists for the sky and the terrain. The mouse handlers change the view angles and
 * MoveDirection; the idle handler turns them into a view and, after drawing, into a step of the
 * viewer. A timer replaces entries of VertexPrograms, and because the terrain list holds no
 * program, an edited shader shows in the next frame without rebuilding the list. Glsl selects one
 * of two kinds of program object and must keep its value once programs are loaded.
 */
#include "kestrel/MainForm.h"

#include "kestrel/CursorWrap.h"
#include "kestrel/SkyDome.h"
#include "kestrel/VertexPrograms.h"
#include "render/Textures.h"

#include <cmath>
#include <filesystem>

namespace {

const char* const ShaderNames[2] = {"vshader_pass1.txt", "vshader_pass2.txt"};

constexpr float DegToRad = 3.14159265358979f / 180;

// The ARB_vertex_program entry points the program calls.
bool VertexProgramsOffered() {
    return gl::GenProgramsARB && gl::BindProgramARB && gl::ProgramStringARB &&
           gl::ProgramLocalParameter4fARB && gl::DeleteProgramsARB;
}

} // namespace

TGLForm::TGLForm(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
    Caption = "kestrel";
    SetBounds(192, 110, 808, 634);
    ProgramOptions.push_back(platform::FlagOption(
        "--glsl", "draw both passes with the shaders compiled for glsl120 (OpenGL 2.0)", Glsl));
    ApplicationEvents = Add<platform::TApplicationEvents>();
    ApplicationEvents->OnIdle = [this](bool& Done) { ApplicationEventsIdle(Done); };
    FPSTimer = Add<platform::TTimer>();
    FPSTimer->OnTimer = [this] { FPSTimerTimer(); };
    ShaderTimer = Add<platform::TTimer>();
    // Stays off until LoadVertexPrograms has filled ShaderWatch and tried both programs.
    ShaderTimer->Enabled = false;
    ShaderTimer->OnTimer = [this] { ShaderTimerTimer(); };
    ShaderErrorPanel = Add<platform::TPanel>();
    ShaderErrorPanel->Align = platform::TAlign::Bottom;
    ShaderErrorPanel->Height = 22;
    ShaderErrorPanel->Color = {48, 16, 16};
    ShaderErrorPanel->Visible = false;
    ShaderErrorLabel = ShaderErrorPanel->Add<platform::TLabel>();
    ShaderErrorLabel->SetBounds(6, 4, 0, 0);
    ShaderErrorLabel->FontColor = {255, 230, 120};
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyPress = [this](char& Key) { FormKeyPress(Key); };
    OnMouseDown = [this](platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
        FormMouseDown(Button, Shift, X, Y);
    };
    OnMouseMove = [this](platform::TShiftState Shift, int X, int Y) { FormMouseMove(Shift, X, Y); };
    OnMouseUp = [this](platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
        FormMouseUp(Button, Shift, X, Y);
    };
}

// The order matters: the context must be current before any OpenGL call, and the textures and the
// model must be loaded before the lists that record them.
void TGLForm::FormCreate() {
    InitGLBinding();
    DC = platform::GetDC(Handle());
    HPALETTE palette;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);

    gl::Enable(GL_DEPTH_TEST);
    // Accepts a fragment at the depth already stored, which GL_LESS would reject; the second pass
    // draws the same terrain over the depths left by the first.
    gl::DepthFunc(GL_LEQUAL);
    gl::ClearColor(0.2f, 0.4f, 0.7f, 1.0f);

    LoadTextureFile(DataFile("texture/celshade.tga"), RampTexture, false, GL_LINEAR,
                    GL_LINEAR_MIPMAP_LINEAR, false);
    LoadTextureFile(DataFile("texture/skydome.tga"), SkyTexture, false, GL_LINEAR,
                    GL_LINEAR_MIPMAP_LINEAR, false);

    Load3DSFile(DataFile("models/terrain.3ds"), Model);
    double faces = 0;
    for (const T3DSMesh& mesh : Model.Meshes)
        faces += mesh.IndexCount / 3;
    platform::Application().BenchFigures["terrain_faces"] = faces; // drawn twice per frame

    LoadVertexPrograms();

    TerrainList = gl::GenLists(1);
    // Records without drawing. The list runs under whichever program is bound when it is called,
    // so both passes share it. The matrix push and pop keep the scale, 100 model units to 1, from
    // leaking into the caller's view.
    gl::NewList(TerrainList, GL_COMPILE);
    gl::PushMatrix();
    gl::Scalef(0.01f, 0.01f, 0.01f);
    Draw3DSModel(Model);
    gl::PopMatrix();
    gl::EndList();

    // Starting from the real cursor position keeps the first mouse move from turning the view by
    // the whole distance from the origin.
    LastMouse = platform::GetCursorPos();
    PosY = 0.25f;

    SkyList = gl::GenLists(1);
    gl::NewList(SkyList, GL_COMPILE);
    gl::Color3f(1, 1, 1);
    gl::Disable(GL_CULL_FACE);
    // On the ARB path the terrain passes leave vertex programs enabled, so the sky has to switch
    // them off itself.
    gl::Disable(GL_VERTEX_PROGRAM_ARB);
    // The dome writes no depth, so terrain covers it even where the dome is nearer. Writing must
    // be on again at the end of the list, because clearing the depth buffer obeys this mask too.
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, SkyTexture);
    // Mirrors the dome vertically. The same scale after it cancels this one (-1 times -1 is 1),
    // leaving the caller's matrix as it was without a push and pop.
    gl::Scalef(1, -1, 1);
    DrawDome(32, {0, 0, 0}, 1);
    gl::Scalef(1, -1, 1);
    gl::DepthMask(GL_TRUE);
    gl::EndList();
}

GLuint TGLForm::LoadPassProgram(size_t pass, const std::string& source) const {
    if (Glsl) return LoadCheckedShaderProgram(CompileVertexShader(source), pass == 0);
    return LoadCheckedVertexProgram(CompileVertexProgram(source));
}

// The two paths create different kinds of object, so a name must be deleted by the path that made
// it.
void TGLForm::DeletePassProgram(GLuint program) const {
    if (Glsl)
        gl::DeleteProgram(program);
    else
        gl::DeleteProgramsARB(1, &program);
}

void TGLForm::LoadVertexPrograms() {
    if (Glsl && !ShaderProgramsOffered())
        throw std::runtime_error("kestrel --glsl needs OpenGL 2.0 shaders (ARB_shader_objects).");
    if (!Glsl && !VertexProgramsOffered())
        throw std::runtime_error("kestrel needs the OpenGL extension ARB_vertex_program.");
    std::vector<std::filesystem::path> files;
    for (const char* name : ShaderNames)
        files.push_back(ShaderFile(name));
    // Taken before compiling, so that an edit made while the programs load is still noticed;
    // from here on an edit of either file is loaded while the program runs.
    ShaderWatch = TShaderWatch(files);
    for (size_t i = 0; i < 2; ++i) {
        // A compile error ends start-up; a text the driver refuses is shown on the bottom line,
        // as while the program runs, and that pass draws nothing until the file is mended.
        const std::string source = ReadShaderSource(ShaderFile(ShaderNames[i]));
        try {
            VertexPrograms[i] = LoadPassProgram(i, source);
        } catch (const EVertexProgramError& e) {
            ShowShaderError(i, e.what());
        }
    }
    ShaderTimer->Enabled = true;
}

void TGLForm::ShaderTimerTimer() {
    // The indices follow the order in which LoadVertexPrograms listed the files, so i selects the
    // matching name, program and error.
    for (size_t i : ShaderWatch.Changed()) {
        try {
            const GLuint program = LoadPassProgram(i, ReadShaderSource(ShaderFile(ShaderNames[i])));
            // The old program is deleted only after the new one has loaded, since a failure above
            // jumps past this line. The entry is 0 if the driver refused the text at start-up.
            if (VertexPrograms[i]) DeletePassProgram(VertexPrograms[i]);
            VertexPrograms[i] = program;
            ShowShaderError(i, "");
        } catch (const std::exception& e) {
            // The previous program keeps drawing until the file compiles again.
            ShowShaderError(i, e.what());
        }
    }
}

void TGLForm::ShowShaderError(size_t shader, const std::string& text) {
    // Both errors are kept, so when the first file is mended the line changes to the second file's
    // error instead of disappearing.
    ShaderErrors[shader] = text.empty() ? "" : std::string(ShaderNames[shader]) + ": " + text;
    // One line: the first pass's error before the second's.
    const std::string& shown = ShaderErrors[0].empty() ? ShaderErrors[1] : ShaderErrors[0];
    ShaderErrorLabel->Caption = shown;
    ShaderErrorPanel->Visible = !shown.empty();
    Realign();
}

void TGLForm::FormDestroy() {
    DeactivateGLContext();
    if (RC) DestroyGLContext(RC);
    // A null RC also makes the idle handler return before it touches OpenGL.
    RC = nullptr;
    platform::ReleaseDC(Handle(), DC);
    DC = nullptr;
}

void TGLForm::FormKeyPress(char& Key) {
    if (Key == 27) Close();
}

void TGLForm::FormMouseDown(platform::TMouseButton Button, platform::TShiftState, int, int) {
    if (Button == platform::mbLeft) MoveDirection = 1;
    if (Button == platform::mbRight) MoveDirection = -1;
}

void TGLForm::FormMouseUp(platform::TMouseButton, platform::TShiftState, int, int) {
    // Releasing either button stops the movement, even while the other is held.
    MoveDirection = 0;
}

void TGLForm::FormMouseMove(platform::TShiftState, int, int) {
    // Screen coordinates are used instead of the handler's X and Y, because WrapCursor and
    // SetCursorPos work in them. Each pixel turns the view a quarter degree, so 40 pixels give 10
    // degrees.
    const platform::TPoint cursor = platform::GetCursorPos();
    Pitch += static_cast<float>(cursor.Y - LastMouse.Y) * 0.25f;
    Yaw += static_cast<float>(cursor.X - LastMouse.X) * 0.25f;
    LastMouse = cursor;
    if (auto wrapped = WrapCursor(cursor, Left, Top, ClientWidth(), ClientHeight()))
        platform::SetCursorPos(wrapped->X, wrapped->Y);
    // A wrap must not turn the view.
    LastMouse = platform::GetCursorPos();
}

void TGLForm::ApplicationEventsIdle(bool& Done) {
    if (!RC) return; // start-up failed before there was a context: nothing can be drawn
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(90, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 512);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    gl::Rotatef(Pitch, 1, 0, 0);
    gl::Rotatef(Yaw, 0, 1, 0);
    // Drawn after the rotation but before the translation, so the dome stays centred on the viewer
    // however far the viewer flies.
    gl::CallList(SkyList);
    gl::Translatef(-PosX, -PosY, -PosZ);
    DrawPass1();
    DrawPass2();

    platform::SwapBuffers(DC);
    Done = false;
    ++FrameCount;

    // The step is 0.01 units per frame, so speed follows the frame rate. At Yaw 0 forward lowers
    // PosZ by 0.01; at Yaw 90 it raises PosX by 0.01. Pitch changes only the height: at 30 degrees
    // forward sinks 0.005 while the horizontal step keeps its full length.
    PosX += std::sin(Yaw * DegToRad) * 0.01f * MoveDirection;
    PosY -= std::sin(Pitch * DegToRad) * 0.01f * MoveDirection;
    PosZ -= std::cos(Yaw * DegToRad) * 0.01f * MoveDirection;
}

void TGLForm::DrawPass1() {
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::Disable(GL_TEXTURE_2D);
    gl::Enable(GL_TEXTURE_1D);
    gl::BindTexture(GL_TEXTURE_1D, RampTexture);
    if (Glsl) {
        // A pass whose shader the driver refused draws nothing until the file is mended.
        if (!VertexPrograms[0]) return;
        gl::UseProgram(VertexPrograms[0]);
        const GLfloat local[2][4] = {{0, 200, 0, 0}, {1, 1, 0.6f, 0}};
        // Uniforms go to the program in use, so this must follow UseProgram. The two vectors carry
        // the same values as local parameters 0 and 1 of the ARB path.
        gl::Uniform4fv(gl::GetUniformLocation(VertexPrograms[0], "program_local"), 2, local[0]);
        gl::CallList(TerrainList);
        gl::UseProgram(0);
        return;
    }
    if (!VertexProgramsOffered()) return;
    gl::Enable(GL_VERTEX_PROGRAM_ARB);
    // Local parameters belong to the bound program, so binding comes first. Setting them in each
    // frame also supplies a program that has just been reloaded.
    gl::BindProgramARB(GL_VERTEX_PROGRAM_ARB, VertexPrograms[0]);
    gl::ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0, 200, 0, 0);
    gl::ProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, 1, 1, 0.6f, 0);
    gl::CallList(TerrainList);
}

void TGLForm::DrawPass2() {
    gl::Disable(GL_TEXTURE_1D);
    if (Glsl ? !VertexPrograms[1] : !VertexProgramsOffered()) return; // the outlines need it
    gl::Enable(GL_CULL_FACE);
    // Keeps only the faces turned away, drawn as wide lines. The filled front faces hide most of
    // them, leaving outlines where the lines reach past the fill.
    gl::CullFace(GL_FRONT);
    gl::LineWidth(4);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (Glsl) {
        gl::UseProgram(VertexPrograms[1]);
        gl::CallList(TerrainList);
        gl::UseProgram(0);
    } else {
        gl::BindProgramARB(GL_VERTEX_PROGRAM_ARB, VertexPrograms[1]);
        gl::Enable(GL_VERTEX_PROGRAM_ARB);
        gl::CallList(TerrainList);
    }
    // Polygon mode is global state: without this the next frame's sky and fill pass would be drawn
    // as lines.
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TGLForm::FPSTimerTimer() {
    Caption = "kestrel [" + std::to_string(FrameCount) + "fps]";
    // Starting again from zero makes the next caption count only the frames since this tick.
    FrameCount = 0;
}

std::string TGLForm::DataFile(const std::string& name) const {
    return (std::filesystem::path(DataFolder) / name).string();
}

std::string TGLForm::ShaderFile(const std::string& name) const {
    return DataFile("shader/" + name);
}
