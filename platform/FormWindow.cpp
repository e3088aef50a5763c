// The form's window: made from the form's settings with a GL-capable surface, destroyed at the
// end of the run or with the form.
#include "platform/Forms.h"

#include "platform/Application.h"
#include "platform/Internal.h"
#include "platform/MainLoop.h"
#include "render/GLContext.h"

#include <SDL.h>
#include <algorithm>

namespace platform {

void TForm::CreateHandle() {
    Closing = false;
    ConstrainSize(*this);
    int x = Left + FrameLeft, y = Top + FrameTop;
    if (Position == TPosition::ScreenCenter) x = y = SDL_WINDOWPOS_CENTERED;
    const unsigned flags = SDL_WINDOW_SHOWN | (Sizeable ? SDL_WINDOW_RESIZABLE : 0);
    Window = CreateGLWindow(Caption.c_str(), x, y, std::max(ClientWidth(), 1),
                            std::max(ClientHeight(), 1), flags, DoubleBuffered, 32, DepthBits);
    // The user's resizes keep to the constraints too.
    if (Constraints.MinWidth > 0 || Constraints.MinHeight > 0)
        SDL_SetWindowMinimumSize(Window, std::max(Constraints.MinWidth - FrameLeft - FrameRight, 1),
                                 std::max(Constraints.MinHeight - FrameTop - FrameBottom, 1));
    SDL_GetWindowPosition(Window, &Left, &Top);
    Left -= FrameLeft;
    Top -= FrameTop;
}

void TForm::DestroyHandle() {
    if (!Window) return;
    SDL_DestroyWindow(Window);
    Window = nullptr;
}

TForm::~TForm() {
    if (!Window) return;
    TMainLoop* loop = Application().MainLoop();
    if (loop && loop->Form() == this) loop->End();
    DestroyHandle();
}

} // namespace platform
