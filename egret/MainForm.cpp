/*
 * Runs a window that draws one rotating terrain either from vertex arrays or from a display list
 * and counts the frames. The constructor only connects handlers; the create handler makes the
 * context, builds both forms of the terrain and sets Started last, which opens the way for
 * drawing. Idle events then drive the drawing, while one timer advances Angle and another turns
 * FrameCount into the caption. Each handler that issues GL calls makes the context current first
 * and releases it afterwards, so helpers such as BuildTerrain rely on their caller for a current
 * context.
 */
#include "egret/MainForm.h"

#include "base/Errors.h"
#include "render/OpenGL.h"

#include <filesystem>

using namespace platform;

TForm1::TForm1(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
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
    InitGLBinding();
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    // On an exception the context is released and the error passed on. Started stays false, so
    // nothing is drawn, but RC stays set, so FormDestroy can still clean up.
    try {
        gl::Enable(GL_TEXTURE_2D);
        gl::Enable(GL_DEPTH_TEST);
        gl::ClearColor(0, 0, 0, 0);
        // A Size of 64 gives 63 * 63 = 3969 quads, that is 15876 vertices.
        BuildTerrain(DataFolder + "hm.bmp", 64);
        TerrainTexture = std::make_unique<TGLBMP>(DataFolder + "terrain.bmp");
        TerrainTexture->GenTexture(true, false);
        DrawMode = 0;
        FrameCount = 0;
        SetSwapInterval(0); // no waiting for the vertical retrace, where the driver allows it
    } catch (...) {
        DeactivateGLContext();
        throw;
    }
    DeactivateGLContext();
    // --bench times each way of drawing on its own.
    Application().TimeBenchWays({"fps_vertex_array", "fps_display_list"},
                                [this]() -> size_t { return DrawMode == 0 ? 0 : 1; });
    Started = true;
}

void TForm1::BuildTerrain(const std::string& FileName, int Size) {
    TerrainVertices.clear();
    TerrainTexCoords.clear();
    TGLBMP bitmap;
    // Tested separately because LoadBMP gives false both for a missing file and for one it cannot
    // decode, and the two need different messages.
    if (!std::filesystem::exists(FileName))
        throw EFOpenError("Cannot open file \"" + FileName + "\". No such file or directory");
    if (!bitmap.LoadBMP(FileName)) throw EInvalidGraphic("Bitmap image is not valid");
    BuildTerrainQuads(bitmap, Size, TerrainVertices, TerrainTexCoords);
    TerrainList = CompileTerrainList(TerrainVertices, TerrainTexCoords);
}

void TForm1::FormDestroy() {
    if (!RC) return;
    // The texture and the list go with the context they were made in.
    ActivateGLContext(DC, RC);
    // Reset here rather than left to the member's destructor, which would delete the texture after
    // its context is gone.
    TerrainTexture.reset();
    if (TerrainList) gl::DeleteLists(TerrainList, 1);
    TerrainList = 0;
    DeactivateGLContext();
    DestroyGLContext(RC);
    RC = nullptr;
}

void TForm1::FormKeyPress(char&) {
    // Flips between 0 and 255: the complement is computed as an int, and the cast keeps its low
    // byte.
    DrawMode = static_cast<uint8_t>(~DrawMode);
}

void TForm1::FormResize() {
    // A resize can arrive before the create handler has made the context, or after it is
    // destroyed.
    if (!HandleAllocated() || !DC || !RC) return;
    ActivateGLContext(DC, RC);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(45, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 100);
    DeactivateGLContext();
}

void TForm1::ApplicationEvents1Idle(bool& Done) {
    Done = !Started; // after a failed start-up there is nothing to draw
    DrawScene();
}

void TForm1::DrawScene() {
    if (!Started) return;
    ActivateGLContext(DC, RC);
    gl::MatrixMode(GL_PROJECTION);
    // Viewport and projection are set again for each frame, so these values decide the picture;
    // those from FormResize last only until here.
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::LoadIdentity();
    glu::Perspective(45, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 512);
    gl::MatrixMode(GL_MODELVIEW);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::LoadIdentity();
    // Transformations act on the vertices in reverse order: the terrain turns about its own
    // vertical axis, is tilted by 35 degrees and is then moved 60 units away.
    gl::Translatef(0, 0, -60);
    gl::Rotatef(35, 1, 0, 0);
    gl::Rotatef(Angle, 0, 1, 0);
    gl::Scalef(1, 1, 1);
    if (TerrainTexture) TerrainTexture->Bind();
    if (DrawMode == 0)
        DrawTerrainArrays(TerrainVertices, TerrainTexCoords);
    else
        gl::CallList(TerrainList);
    SwapBuffers(DC);
    gl::Finish(); // an off-screen swap does not wait: the caption counts rasterised frames
    ++FrameCount;
    if (Application().Options().Bench) SwitchWayHalfway();
    DeactivateGLContext();
}

void TForm1::SwitchWayHalfway() {
    const int frames = Application().Options().Frames;
    // With 100 frames the way changes when the count is 50. A single frame is left alone, since
    // half of it would round down to 0.
    if (frames > 1 && Application().FramesDrawn() == static_cast<uint64_t>(frames / 2))
        DrawMode = static_cast<uint8_t>(~DrawMode);
}

void TForm1::RotTimerTimer() {
    // At the timer's nominal 15 ms, 0.1 degree a tick makes a full turn in about 54 seconds,
    // whatever the frame rate.
    Angle += 0.1f;
    if (Angle > 360) Angle = 0;
}

void TForm1::FPSTimerTimer() {
    Caption = "egret - FPS : " + std::to_string(FrameCount) + " " +
              (DrawMode == 0 ? "Drawing as VertexArray" : "Drawing as DisplayList");
    FrameCount = 0;
}
