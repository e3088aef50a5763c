/*
 * Sets up an OpenGL window and redraws the terrain whenever the application is idle. The
 * constructor only wires the handlers; FormCreate makes the context current, then has
 * LoadHeightmap fill the shared TerrainVBO and TerrainVertexCount that DrawFrame reads. Idle calls
 * count frames, and the timer turns the count into the caption and resets it. RC and TerrainVBO
 * double as state: without a context nothing is drawn, without a buffer the frame is only cleared.
 */
#include "wren/MainForm.h"

#include "base/Text.h"
#include "render/Textures.h"
#include "wren/glMisc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace platform;

namespace {

// The buffer-object extension, as its name is checked and reported.
constexpr const char* VertexBufferExtension = "GL_ARB_VERTEX_BUFFER_OBJECT";

// The nine copies of the terrain, in drawing order: translation, then scale. The outer copies
// are mirrored so that neighbouring edges meet with equal heights.
struct TTile {
    float Translate[3], Scale[3];
};
// For a square bitmap and Size 256 the mesh spans -16 to 15.875. Mirrored at -32, its first column
// lands on the middle tile's at -16; mirrored at 31.5, its last column lands at 15.625,
// overlapping by 0.25 instead of leaving a gap. Mirroring a single axis reverses the winding, so
// face culling would hide some tiles.
constexpr TTile Tiles[9] = {
    {{-32, 0, -32}, {-1, 1, -1}},   {{0, 0, -32}, {1, 1, -1}},   {{31.5f, 0, -32}, {-1, 1, -1}},
    {{-32, 0, 0}, {-1, 1, 1}},      {{0, 0, 0}, {1, 1, 1}},      {{31.5f, 0, 0}, {-1, 1, 1}},
    {{-32, 0, 31.5f}, {-1, 1, -1}}, {{0, 0, 31.5f}, {1, 1, -1}}, {{31.5f, 0, 31.5f}, {-1, 1, -1}},
};

// An advertised extension and loaded entry points are separate conditions, so FormCreate tests
// both.
bool BufferObjectsOffered() {
    return gl::GenBuffersARB && gl::BindBufferARB && gl::BufferDataARB && gl::MapBufferARB &&
           gl::UnmapBufferARB && gl::DeleteBuffersARB && gl::GetBufferParameterivARB;
}

// Rate rounded to three significant digits (half away from zero) and shown with one decimal.
std::string RateText(double rate) {
    // Written as a negation so that NaN ends here too.
    if (!(rate > 0)) return "0.0";
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", rate); // d.dde+X
    // The three digits sit around the decimal point: 11.16 prints as 1.12e+01, which gives "112"
    // and exponent 1.
    const std::string digits = {text[0], text[2], text[3]};
    const int exponent = std::atoi(text + 5);
    // rate = digits * 10^(exponent - 2)
    if (exponent >= 2) return digits + std::string(static_cast<size_t>(exponent - 2), '0') + ".0";
    // "112" with exponent 1 becomes "11.2".
    if (exponent == 1) return digits.substr(0, 2) + "." + digits[2];
    // Below 10 only tenths remain: digits / 10^(1 - exponent), rounded.
    int divisor = 1;
    // 3.46 has exponent 0 and divisor 10, so (346 + 5) / 10 = 35 shows as 3.5. The bound stops the
    // divisor at 10000, where any three digits already round to 0.0, so a tiny rate cannot
    // overflow it.
    for (int i = exponent; i < 1 && divisor <= 1000; ++i)
        divisor *= 10;
    const int tenths = (std::stoi(digits) + divisor / 2) / divisor;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace

int64_t TrianglesPerFrame(int32_t VertexCount) {
    // Size 256 gives 65025 quads and so 1170450 triangles.
    return 9 * 2 * static_cast<int64_t>(VertexCount / 4);
}

std::string FrameRateCaption(int FrameCount, int64_t Triangles) {
    // Ten frames of 1170450 triangles give 11.16, shown as 11.2.
    const double rate =
        static_cast<double>(FrameCount) * static_cast<double>(Triangles) / 1024.0 / 1024.0;
    return "wren [" + std::to_string(FrameCount) + "fps / " + RateText(rate) + "MTris/s]";
}

bool ExtensionListContains(const char* Extensions, const std::string& Name) {
    if (!Extensions || Name.empty()) return false;
    for (const char* word = Extensions;;) {
        const char* end = std::strchr(word, ' ');
        const size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
        // Whole words are compared, so a name that merely begins a longer extension name does not
        // match. Doubled spaces yield empty words, which cannot equal a non-empty Name.
        if (SameText(std::string_view(word, length), Name)) return true;
        if (!end) return false;
        word = end + 1;
    }
}

bool IsExtensionSupported(const std::string& Name) {
    if (!gl::GetString) return false;
    // GetString returns null when no context is current, which the list search takes as not
    // supported.
    return ExtensionListContains(reinterpret_cast<const char*>(gl::GetString(GL_EXTENSIONS)), Name);
}

TGLForm::TGLForm(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
    Caption = "wren";
    SetBounds(0, 0, 648, 514);
    Position = TPosition::ScreenCenter;
    ApplicationEvents = Add<TApplicationEvents>();
    ApplicationEvents->OnIdle = [this](bool& Done) { ApplicationEventsIdle(Done); };
    FPSTimer = Add<TTimer>();
    // The caption shows the frames of one tick as frames per second, which holds only for an
    // interval of 1000 ms.
    FPSTimer->Interval = 1000;
    FPSTimer->OnTimer = [this] { FPSTimerTimer(); };
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyPress = [this](char& Key) { FormKeyPress(Key); };
    OnMouseWheelDown = [this](TShiftState s, TPoint p, bool& h) { FormMouseWheelDown(s, p, h); };
    OnMouseWheelUp = [this](TShiftState s, TPoint p, bool& h) { FormMouseWheelUp(s, p, h); };
}

void TGLForm::FormCreate() {
    Zoom = 50;
    InitGLBinding();
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    // The context has to be current before the extensions are read and before the first gl call.
    ActivateGLContext(DC, RC);
    ReadGLExtensions();

    gl::ClearColor(0.0f, 0.5f, 0.8f, 0.0f);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_TEXTURE_2D);

    LoadTextureFile(DataFile("terrain.jpg"), TerrainTexture, false, GL_LINEAR,
                    GL_LINEAR_MIPMAP_LINEAR, false);

    // On this way out TerrainVBO stays 0, which DrawFrame checks, since idle calls may still
    // arrive before the program ends.
    if (!IsExtensionSupported(VertexBufferExtension) || !BufferObjectsOffered()) {
        MessageBox(std::string(VertexBufferExtension) + " not supported!", "Error");
        Application().Terminate();
        return;
    }
    gl::GenBuffersARB(1, &TerrainVBO);
    // LoadHeightmap returns early when the file is missing, leaving the count as it was; zero
    // makes that an empty terrain.
    TerrainVertexCount = 0;
    LoadHeightmap(DataFile("hm1k.bmp"), 256);
    // That early return also skips LoadHeightmap's own bind, and FormKeyPress queries whichever
    // buffer is bound.
    gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, TerrainVBO);

    SetClipboardText(std::to_string(TrianglesPerFrame(TerrainVertexCount)));
    gl::EnableClientState(GL_VERTEX_ARRAY);
    // --bench: the triangle throughput, in millions per second.
    Application().BenchRates["mtris_per_s"] =
        static_cast<double>(TrianglesPerFrame(TerrainVertexCount)) / 1e6;
}

void TGLForm::FormDestroy() {
    if (!RC) return;
    // The buffer belongs to the context, so it is deleted while that is still current; the device
    // context goes last. Clearing RC makes a second call do nothing.
    if (TerrainVBO && gl::DeleteBuffersARB) gl::DeleteBuffersARB(1, &TerrainVBO);
    TerrainVBO = 0;
    TerrainVertexCount = 0;
    DeactivateGLContext();
    DestroyGLContext(RC);
    RC = nullptr;
    ReleaseDC(Handle(), DC);
    DC = nullptr;
}

void TGLForm::FormKeyPress(char& Key) {
    if (Key != 'i' || !gl::GetBufferParameterivARB) return;
    GLint size = 0;
    // Size 256 reports 5202000 bytes: 65025 quads of four 20-byte vertices.
    gl::GetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    ShowMessage("VBO-Size  = " + std::to_string(size));
}

void TGLForm::FormMouseWheelDown(TShiftState, TPoint, bool&) {
    // DrawFrame moves the scene by -Zoom, so a larger value takes the camera further away.
    Zoom += 0.1f;
}

void TGLForm::FormMouseWheelUp(TShiftState, TPoint, bool&) {
    Zoom -= 0.1f;
}

void TGLForm::ApplicationEventsIdle(bool& Done) {
    if (!RC) return; // start-up failed before there was a context: nothing can be drawn
    DrawFrame();
    // Off-screen the swap does not wait for the rasteriser: a frame counts once it is drawn.
    gl::Finish();
    SwapBuffers(DC);
    ++FrameCount;
    Done = false;
}

void TGLForm::DrawFrame() {
    const int width = ClientWidth(), height = ClientHeight();
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Viewport(0, 0, width, height);
    glu::Perspective(60, static_cast<double>(width) / height, 0.1, 256);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The last transform applies first: the terrain is tilted by 35 degrees about its own origin,
    // then pushed back by Zoom.
    gl::Translatef(0, 0, -Zoom);
    gl::Rotatef(35, 1, 0, 0);
    if (!TerrainVBO) return; // no buffer objects: the program is ending
    gl::BindBufferARB(GL_ARRAY_BUFFER_ARB, TerrainVBO);
    for (const TTile& tile : Tiles) {
        // Each tile starts again from the camera transform; without the push and pop the
        // translations would add up.
        gl::PushMatrix();
        gl::Translatef(tile.Translate[0], tile.Translate[1], tile.Translate[2]);
        gl::Scalef(tile.Scale[0], tile.Scale[1], tile.Scale[2]);
        // With a buffer bound the null pointer means offset 0 in it, so the bind above has to come
        // first.
        gl::InterleavedArrays(GL_T2F_V3F, TerrainVertexBytes, nullptr);
        gl::DrawArrays(GL_QUADS, 0, TerrainVertexCount);
        gl::PopMatrix();
    }
}

void TGLForm::FPSTimerTimer() {
    // The caption and FramesPerSecond both take the count before it is reset for the next second.
    Caption = FrameRateCaption(FrameCount, TrianglesPerFrame(TerrainVertexCount));
    FramesPerSecond = FrameCount;
    FrameCount = 0;
}

std::string TGLForm::DataFile(const std::string& name) const {
    return (std::filesystem::path(DataFolder) / name).string();
}
