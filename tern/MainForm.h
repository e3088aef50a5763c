// tern's window: every frame the time of day is drawn as text into the 128 x 128 corner at the
// bottom left of the back buffer, copied from there into a texture, and shown on a quad that
// turns in the screen plane over a blue background, with the frame rate written on top. The
// whole client area is the OpenGL surface; the context is current only around each frame and
// each resize. The client area cannot become smaller than the corner the texture is drawn in.
#pragma once

#include "platform/Platform.h"
#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <ctime>
#include <locale>
#include <string>

// The side of the clock texture and of the corner it is drawn in, in pixels.
inline constexpr int ClockTextureSize = 128;

// The time of day of Time in the time format of Locale (the user's: "%X" of its time facet).
std::string TimeOfDayText(std::time_t Time, const std::locale& Locale);

// The formats of a locale's time category that the C library's strftime expands in place of a
// conversion ("%X" is the time format, "%r" the 12-hour one, "%c" date and time, "%x" the date;
// "%EX", "%Ec", "%Ex" take the era's format where the locale has one).
struct TTimeFormats {
    std::string Time, TimeAmPm, DateTime, Date;
    std::string EraTime, EraDateTime, EraDate;
};

// True when formatting "%X" with these formats comes back to a format it is already expanding
// (a time format "%X" itself, or "%r" whose 12-hour format names "%X"): the C library would
// recurse until the stack overflows.
bool TimeFormatRecurses(const TTimeFormats& Formats);

// The user's locale from the environment, or the classic one where the environment names a
// locale that is not installed or whose time format recurses (the time is then "%H:%M:%S").
std::locale UserLocale();

class TForm1 : public platform::TForm {
  public:
    TForm1();

    platform::TApplicationEvents* ApplicationEvents1;
    platform::TTimer* RotTimer;
    platform::TTimer* FrameTimer;

    void FormCreate();
    void FormResize();
    void ApplicationEvents1Idle(bool& Done);
    void RotTimerTimer();
    void FrameTimerTimer();

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    GLuint FontBase = 0;
    GLuint ClockTexture = 0;
    float Angle = 0;         // degrees about the viewing axis
    int FrameCount = 0;      // frames drawn since the last FrameTimer tick
    int FramesPerSecond = 0; // the count of the last full second

    // The clock's locale; the user's unless a test gives another.
    std::locale TimeLocale = UserLocale();

  private:
    void DrawFrame();
    void TexturePass();
    void ScenePass();
    void Overlay();
};
