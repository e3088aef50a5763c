/*
 * Shows the current time on a rotating square, with the frame rate written over it. Each idle call
 * draws one frame in three passes that share the back buffer: the time is drawn as text and copied
 * into a texture, the buffer is cleared and the textured square drawn, and the frame rate is added
 * last. Two timers advance the angle and turn the frame count into a rate. Creating the form must
 * have set up the context, font lists and texture before a frame can be drawn. The time's format
 * follows the user's locale unless its definitions refer back to themselves.
 */
#include "tern/MainForm.h"

#include "tern/glFont.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iomanip>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <sstream>
#include <vector>

using namespace platform;

namespace {

// Text is placed in a space of 640 x 480 with its origin at the top left, whatever the viewport.
constexpr double TextSpaceWidth = 640, TextSpaceHeight = 480;
constexpr float ClockX = 230, ClockY = 240;
constexpr float FrameRateX = 10, FrameRateY = 15;

// Passing the height as the bottom and 0 as the top makes y grow downwards. It multiplies the
// current matrix, so callers select the projection matrix and load the identity first.
void TextSpaceProjection() {
    gl::Ortho(0, TextSpaceWidth, TextSpaceHeight, 0, -1, 1);
}

} // namespace

// "%X" is the locale's own time format, so the imbued locale decides how the result looks, and the
// time is converted to the local zone first.
std::string TimeOfDayText(std::time_t Time, const std::locale& Locale) {
    std::tm local{};
    localtime_r(&Time, &local);
    std::ostringstream text;
    text.imbue(Locale);
    text << std::put_time(&local, "%X");
    return text.str();
}

// Follows the locale's formats as a graph and looks for a cycle. If "%X" stands for "%r" and "%r"
// for "%X", the walk meets the first format again and gives true; "%H:%M:%S" leads to no further
// format and gives false.
bool TimeFormatRecurses(const TTimeFormats& Formats) {
    // The format a conversion expands to, or null for one that expands to no locale format.
    const auto expansion = [&Formats](char modifier, char conversion) -> const std::string* {
        // "%Oc", "%Ox", "%OX" are printed as they stand; "%Or" is "%r".
        if (modifier == 'O' && conversion != 'r') return nullptr;
        // With the modifier E the era format is used, but an empty one falls back to the plain
        // format.
        const bool era = modifier == 'E';
        switch (conversion) {
        case 'X':
            return era && !Formats.EraTime.empty() ? &Formats.EraTime : &Formats.Time;
        case 'c':
            return era && !Formats.EraDateTime.empty() ? &Formats.EraDateTime : &Formats.DateTime;
        case 'x':
            return era && !Formats.EraDate.empty() ? &Formats.EraDate : &Formats.Date;
        case 'r':
            return &Formats.TimeAmPm;
        default:
            return nullptr;
        }
    };
    // Depth first from "%X"; the formats being expanded are on the path.
    std::vector<const std::string*> path;
    const std::function<bool(const std::string*)> recurses = [&](const std::string* format) {
        // Formats are compared by address, so two different entries with equal text are not
        // mistaken for a cycle.
        if (std::find(path.begin(), path.end(), format) != path.end()) return true;
        path.push_back(format);
        const std::string& f = *format;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] != '%') continue;
            // Steps over flags, then a width, then a modifier, to reach the conversion letter: in
            // "%-5Ex" that is x with modifier E.
            ++i;
            while (i < f.size() && std::strchr("_-0^#", f[i]))
                ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
            char modifier = 0;
            if (i < f.size() && (f[i] == 'E' || f[i] == 'O')) modifier = f[i++];
            // A "%" sequence cut off by the end of the format expands to nothing.
            if (i >= f.size()) break;
            // Returning at once leaves the path unrestored, which does no harm because true ends
            // the whole search.
            if (const std::string* next = expansion(modifier, f[i]); next && recurses(next))
                return true;
        }
        // Taking the format off again lets it appear twice side by side: "%x %x" is a repetition,
        // not a cycle.
        path.pop_back();
        return false;
    };
    return recurses(expansion(0, 'X'));
}

namespace {

// The time formats of the locale the environment names for times; none when there is none.
std::optional<TTimeFormats> EnvironmentTimeFormats() {
    const locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale) return std::nullopt;
    // Each item is copied into a string, because the pointers from nl_langinfo_l must not be used
    // after the locale is freed.
    const auto item = [locale](nl_item i) { return std::string(nl_langinfo_l(i, locale)); };
    TTimeFormats formats{item(T_FMT),     item(T_FMT_AMPM),  item(D_T_FMT),  item(D_FMT),
                         item(ERA_T_FMT), item(ERA_D_T_FMT), item(ERA_D_FMT)};
    freelocale(locale);
    return formats;
}

} // namespace

std::locale UserLocale() {
    try {
        // Only the time category comes from the environment; numbers and the rest stay classic.
        // std::locale("") throws runtime_error when the environment names an unknown locale, and
        // the handler below then falls back to the classic one.
        std::locale user(std::locale::classic(), std::locale(""), std::locale::time);
        const std::optional<TTimeFormats> formats = EnvironmentTimeFormats();
        if (formats && TimeFormatRecurses(*formats)) return std::locale::classic();
        return user;
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

TForm1::TForm1() {
    Caption = "tern - clock texture demo - 2026 - the birds project";
    SetBounds(192, 110, 648, 514);
    // The first pass draws into the bottom left corner of the client area: it must fit.
    Constraints.MinWidth = ClockTextureSize + FrameLeft + FrameRight;
    Constraints.MinHeight = ClockTextureSize + FrameTop + FrameBottom;
    ApplicationEvents1 = Add<TApplicationEvents>();
    ApplicationEvents1->OnIdle = [this](bool& Done) { ApplicationEvents1Idle(Done); };
    RotTimer = Add<TTimer>();
    // One degree every 25 ms makes a full turn in about 9 seconds.
    RotTimer->Interval = 25;
    RotTimer->OnTimer = [this] { RotTimerTimer(); };
    FrameTimer = Add<TTimer>();
    // The interval of one second is what allows the frame count to be shown directly as frames per
    // second.
    FrameTimer->Interval = 1000;
    FrameTimer->OnTimer = [this] { FrameTimerTimer(); };
    OnCreate = [this] { FormCreate(); };
    OnResize = [this] { FormResize(); };
}

void TForm1::FormCreate() {
    DC = GetDC(Handle());
    HPALETTE palette = nullptr;
    RC = CreateGLContext(DC, DoubleBuffered, 32, 24, 0, 0, 0, 0, palette);
    ActivateGLContext(DC, RC);
    // The context must not stay current when set-up fails, so it is deactivated before the
    // exception goes on.
    try {
        gl::Enable(GL_TEXTURE_2D);
        gl::ClearColor(0, 0, 1, 0);
        // Display lists belong to the current context, so this has to come after its activation.
        MakeFontLists(FontBase, "Arial");

        // Every frame replaces the texture's pixels; only its size matters here.
        const std::vector<uint8_t> pixels(ClockTextureSize * ClockTextureSize * 4, 0);
        gl::GenTextures(1, &ClockTexture);
        gl::BindTexture(GL_TEXTURE_2D, ClockTexture);
        gl::TexImage2D(GL_TEXTURE_2D, 0, 4, ClockTextureSize, ClockTextureSize, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, pixels.data());
        // The texture has a single level. The default minifying filter expects mipmaps and would
        // leave the texture incomplete, so a filter without them is needed.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } catch (...) {
        DeactivateGLContext();
        throw;
    }
    DeactivateGLContext();
}

void TForm1::FormResize() {
    // A resize can arrive before the window or its context exists. ScenePass sets the same
    // viewport and projection for each frame, so nothing is lost by leaving.
    if (!HandleAllocated() || !DC || !RC) return;
    ActivateGLContext(DC, RC);
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(45, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 100);
    DeactivateGLContext();
}

void TForm1::ApplicationEvents1Idle(bool& Done) {
    if (!RC) return; // start-up failed before there was a context: nothing can be drawn
    // Asks for further idle calls, so frames follow one another as fast as the program is idle.
    Done = false;
    DrawFrame();
}

// The order of the passes matters: the texture must be filled before the scene uses it, and the
// scene's clear would wipe out an overlay drawn earlier. The buffers are swapped once, so the
// texture pass is not shown on its own.
void TForm1::DrawFrame() {
    ActivateGLContext(DC, RC);
    TexturePass();
    ScenePass();
    Overlay();
    SwapBuffers(DC);
    DeactivateGLContext();
    ++FrameCount;
}

void TForm1::TexturePass() {
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    // The whole 640 x 480 text space is squeezed into the square viewport, so the area copied
    // below contains all of it.
    gl::Viewport(0, 0, ClockTextureSize, ClockTextureSize);
    TextSpaceProjection();
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    // Black becomes the background of the texture; ScenePass sets the blue one again for the
    // window.
    gl::ClearColor(0, 0, 0, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    BeginText();
    PrintText(FontBase, TimeOfDayText(std::time(nullptr), TimeLocale), ClockX, ClockY);
    EndText();

    // Straight from the back buffer into the texture, without passing through the program.
    gl::BindTexture(GL_TEXTURE_2D, ClockTexture);
    // Copies the square at the bottom left corner, where the viewport above put the text. It must
    // run before ScenePass clears the buffer.
    gl::CopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, ClockTextureSize, ClockTextureSize, 0);
}

void TForm1::ScenePass() {
    gl::Viewport(0, 0, ClientWidth(), ClientHeight());
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    glu::Perspective(45, static_cast<double>(ClientWidth()) / ClientHeight(), 0.1, 100);
    gl::MatrixMode(GL_MODELVIEW);
    gl::ClearColor(0, 0, 1, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::LoadIdentity();
    // Rotates about the viewing axis. At distance 4 a 45 degree view reaches 4 x tan(22.5) = 1.66
    // up and down, and the square's corners lie 1.41 from the centre, so the top and bottom edges
    // do not cut it at any angle.
    gl::Rotatef(Angle, 0, 0, 1);

    gl::BindTexture(GL_TEXTURE_2D, ClockTexture);
    gl::Begin(GL_QUADS);
    // Texture coordinates start at the bottom left, as does the copied area, so the text stands
    // upright at angle 0.
    gl::TexCoord2f(0, 0);
    gl::Vertex3f(-1, -1, -4);
    gl::TexCoord2f(1, 0);
    gl::Vertex3f(1, -1, -4);
    gl::TexCoord2f(1, 1);
    gl::Vertex3f(1, 1, -4);
    gl::TexCoord2f(0, 1);
    gl::Vertex3f(-1, 1, -4);
    gl::End();
}

void TForm1::Overlay() {
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    TextSpaceProjection();
    // Loading the identity removes the scene's rotation, so the frame rate stays level.
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    BeginText();
    PrintText(FontBase, std::to_string(FramesPerSecond) + "FPS", FrameRateX, FrameRateY);
    EndText();
}

void TForm1::RotTimerTimer() {
    Angle += 1;
    if (Angle > 360) Angle = 0;
}

void TForm1::FrameTimerTimer() {
    // The count since the last tick becomes the displayed rate and counting starts afresh, so the
    // number on screen changes once per tick.
    FramesPerSecond = FrameCount;
    FrameCount = 0;
}
