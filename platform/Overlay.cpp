// The controls overlay: its ImGui and GL contexts, the input it is given and one frame of
// controls, pop-up menus and the open-file dialog.
#include "platform/Overlay.h"

#include "platform/FileBrowser.h"
#include "platform/Internal.h"
#include "platform/OverlayRenderer.h"
#include "platform/Video.h"
#include "render/OpenGL.h"

#include <algorithm>
#include <imgui.h>

namespace platform {

TOverlay* TOverlay::Drawing = nullptr;

namespace {
// Restores the thread's current GL context when it leaves scope.
class TKeepCurrent {
  public:
    TKeepCurrent() : Window(SDL_GL_GetCurrentWindow()), Context(SDL_GL_GetCurrentContext()) {}
    ~TKeepCurrent() { SDL_GL_MakeCurrent(Window, Context); }

  private:
    SDL_Window* Window;
    SDL_GLContext Context;
};

// A GLSurface panel counts only through its children, while another visible control counts by
// itself. A form with just an empty GLSurface panel gives false, so Present has no controls to
// draw over a program frame.
bool AnyDrawn(const TWinControl& control) {
    for (const TControl* c : control.Controls()) {
        if (!c->Visible) continue;
        const auto* panel = dynamic_cast<const TPanel*>(c);
        if (!panel || !panel->GLSurface) return true;
        if (AnyDrawn(*panel)) return true;
    }
    return false;
}

// Follows AnyDrawn's rule: over a GLSurface panel the point hits only where a child lies.
// BoundsInForm is in form coordinates, so p needs no shift for nested panels. A hidden panel hides
// its children as well.
bool HitControl(const TWinControl& control, TPoint p) {
    for (const TControl* c : control.Controls()) {
        if (!c->Visible) continue;
        const auto* panel = dynamic_cast<const TPanel*>(c);
        if (panel && panel->GLSurface) {
            if (HitControl(*panel, p)) return true;
        } else if (c->BoundsInForm().Contains(p)) {
            return true;
        }
    }
    return false;
}
} // namespace

TOverlay::TOverlay(SDL_Window* window) : Window(window) {
    if (!GLBindingLoaded()) InitGLBinding();
    {
        // Creating a context makes it current; the inner scope gives the program its own back
        // before the constructor returns.
        TKeepCurrent keep;
        if (GLBindingLoaded()) Context = SDL_GL_CreateContext(window);
        if (Context) {
            // Rendering goes to the back buffer the program's context draws into.
            gl::DrawBuffer(GL_BACK);
            Own.Context = Context;
        }
        GuiContext = ImGui::CreateContext();
        ImGui::SetCurrentContext(GuiContext);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // no files are written
        io.LogFilename = nullptr;
        // Key fills KeysDown by SDL scancode, so the ImGui keys must be mapped to scancodes here.
        io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
        io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
        io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
        io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
        io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
        io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
        io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
        io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
        io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
        io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
        io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
        io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
        io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
        io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
        io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
        io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
        io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
        io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
        io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
        io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
        io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
        io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
        ImGui::StyleColorsLight();
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowRounding = 0;
        style.FrameRounding = 0;
        style.PopupRounding = 0;
        style.FrameBorderSize = 1;
        // Buttons of the classic desktop look: grey faces, a darker border.
        auto rgb = [](int r, int g, int b) {
            return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1);
        };
        style.Colors[ImGuiCol_Button] = rgb(225, 225, 225);
        style.Colors[ImGuiCol_ButtonHovered] = rgb(229, 241, 251);
        style.Colors[ImGuiCol_ButtonActive] = rgb(204, 228, 247);
        style.Colors[ImGuiCol_Border] = rgb(160, 160, 160);
        style.Colors[ImGuiCol_FrameBg] = rgb(255, 255, 255);
        style.Colors[ImGuiCol_Header] = rgb(153, 201, 239);
        style.Colors[ImGuiCol_HeaderHovered] = rgb(204, 232, 255);
        style.Colors[ImGuiCol_HeaderActive] = rgb(153, 201, 239);
        style.Colors[ImGuiCol_PopupBg] = rgb(242, 242, 242);
        style.Colors[ImGuiCol_WindowBg] = rgb(240, 240, 240);
        // The font atlas is built once; each context the overlay draws in gets its texture.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // The pixels are not used yet: the call builds the atlas, which NewFrame requires. Draw
        // asks again for a context that lacks the texture.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
}

// The context that owns these names must be current, since the deletions go to whichever one is.
void TOverlay::Release(TResources& resources) {
    for (auto& [owner, texture] : resources.Textures)
        DeleteOverlayTexture(texture.Name);
    DeleteOverlayTexture(resources.FontTexture);
    resources.Cache.Release();
    Forget(resources);
}

// Drops the names without deleting the textures, for a context that is gone. The new generation
// keeps a later frame with reused names from matching the last key.
void TOverlay::Forget(TResources& resources) {
    resources.Textures.clear();
    resources.FontTexture = 0;
    resources.Cache.Forget();
    resources.Context = nullptr;
    ++TextureGeneration;
}

TOverlay::~TOverlay() {
    EndFrame();
    // The program's context is still current while its window is: the textures go now.
    if (Borrowed.Context && SDL_GL_GetCurrentContext() == Borrowed.Context) Release(Borrowed);
    if (Context) {
        TKeepCurrent keep;
        if (SDL_GL_MakeCurrent(Window, Context) == 0) Release(Own);
    }
    if (Context) {
        // The context may still be current after a frame drawn in it, so it is unbound before it
        // is deleted.
        if (SDL_GL_GetCurrentContext() == Context) SDL_GL_MakeCurrent(Window, nullptr);
        SDL_GL_DeleteContext(Context);
    }
    ImGui::DestroyContext(GuiContext);
}

void TOverlay::MouseMoved(TPoint client) {
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(client.X), static_cast<float>(client.Y));
}

void TOverlay::MouseLeft() {
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void TOverlay::MouseButton(TMouseButton button, bool isDown) {
    // ImGui numbers the buttons left 0, right 1, middle 2. ButtonPressed remembers a press whose
    // release arrives before the next frame; Draw would otherwise miss the click.
    const int i = button == mbLeft ? 0 : button == mbRight ? 1 : 2;
    ButtonDown[i] = isDown;
    if (isDown) ButtonPressed[i] = true;
}

void TOverlay::Wheel(int notches) {
    ImGui::GetIO().MouseWheel += static_cast<float>(notches);
}

void TOverlay::Key(SDL_Scancode scancode, bool isDown, unsigned shift) {
    ImGuiIO& io = ImGui::GetIO();
    if (scancode >= 0 && scancode < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)))
        io.KeysDown[scancode] = isDown;
    io.KeyShift = (shift & ssShift) != 0;
    io.KeyCtrl = (shift & ssCtrl) != 0;
    io.KeyAlt = (shift & ssAlt) != 0;
}

void TOverlay::Text(const char* utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
}

bool TOverlay::Modal() const {
    return Browser != nullptr || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
}

bool TOverlay::Hit(const TForm& form, TPoint client) const {
    return HitControl(form, client);
}

bool TOverlay::HasContent(const TForm& form) const {
    return Browser != nullptr || AnyDrawn(form) || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
}

double TOverlay::Tick(uint64_t now) {
    // Milliseconds to seconds: 1000 then 1016 gives 0.016. The difference is unsigned, so now must
    // not be earlier than in the last call.
    const double seconds = static_cast<double>(now - LastTime) / 1000.0;
    LastTime = now;
    return seconds;
}

// Prefers the program's context, with its state saved, and falls back to the overlay's own. True
// means a context is current and Target is set, which Draw and Texture rely on; after false
// nothing may be drawn.
bool TOverlay::BeginFrame() {
    EndFrame();
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (current && current != Context && SDL_GL_GetCurrentWindow() == Window) {
        // A context made where an earlier one was deleted may come at the same address; the
        // font texture tells them apart.
        if (current != Borrowed.Context ||
            (Borrowed.FontTexture && !gl::IsTexture(Borrowed.FontTexture))) {
            // Forgotten, not released: the names belong to the old context, and deleting them in
            // this one could hit the program's textures.
            Forget(Borrowed);
            Borrowed.Context = current;
            Borrowed.Info = ReadOverlayContextInfo();
        }
        ProgramState = std::make_unique<TBorrowedState>(Borrowed.Info);
        if (ProgramState->Saved()) {
            // The same texture name can mean different textures in two contexts, and each has its
            // own Cache. The new generation goes into the frame key, so pixels kept for one
            // context are not looked for in the other.
            if (Target != &Borrowed) ++TextureGeneration;
            Target = &Borrowed;
            return true;
        }
        ProgramState.reset();
    }
    // Leaves the overlay's context current, which EndFrame does not undo; Present puts the
    // previous one back after the swap.
    if (!Context || SDL_GL_MakeCurrent(Window, Context) != 0) return false;
    if (Target != &Own) ++TextureGeneration;
    Target = &Own;
    return true;
}

void TOverlay::EndFrame() {
    // Null when no frame is open or when it was drawn in the overlay's own context, so extra calls
    // do nothing.
    if (!ProgramState) return;
    ProgramState.reset();
    // A window shows what was drawn on its front buffer once that is handed to the driver. A
    // double-buffered window takes the frame with the swap that follows, and an off-screen
    // surface shows nothing: handing it on there would only cut the driver's work into one batch
    // a frame, which llvmpipe pays for in frame rate.
    if (!Borrowed.Info.DoubleBuffered && !OffscreenDriver()) SubmitOverlayFrame(Borrowed.Info);
}

std::vector<std::function<void()>> TOverlay::TakeQueued() {
    std::vector<std::function<void()>> taken;
    taken.swap(Queued);
    return taken;
}

// An existing texture is made again only when version differs, so an owner must change version
// along with its picture. Target must be set, thus a BeginFrame must have succeeded.
void* TOverlay::Texture(const void* owner, uint64_t version, const TPicture& picture) {
    TTexture& texture = Target->Textures[owner];
    if (!texture.Name || texture.Version != version) {
        DeleteOverlayTexture(texture.Name);
        ++TextureGeneration;
        // Four bytes a pixel: 64 by 32 needs 8192. A shorter buffer gets the name 0 instead of an
        // upload that would read past its end.
        const size_t expected = static_cast<size_t>(picture.Width) * picture.Height * 4;
        texture.Name =
            picture.Empty() || picture.Pixels.size() < expected
                ? 0
                : CreateOverlayTexture(picture.Width, picture.Height, picture.Pixels.data());
        texture.Version = version;
    }
    texture.Used = true;
    return reinterpret_cast<void*>(static_cast<intptr_t>(texture.Name));
}

void TOverlay::DrawPopups(TWinControl& root) {
    ForEach<TPopupMenu>(root, [this](TPopupMenu& menu) {
        // The menus all name their popup "##menu"; the address keeps their ids apart, as the index
        // below does for items with equal captions.
        ImGui::PushID(&menu);
        if (menu.TakePopupRequest()) ImGui::OpenPopup("##menu");
        const TPoint at = menu.PopupPoint();
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(at.X), static_cast<float>(at.Y)),
                                ImGuiCond_Appearing);
        if (ImGui::BeginPopup("##menu")) {
            for (size_t i = 0; i < menu.Items.size(); ++i) {
                TMenuItem* item = menu.Items[i].get();
                ImGui::PushID(static_cast<int>(i));
                // The click is queued, not run, because OnClick could change the menu or show a
                // box in the middle of the ImGui frame. Step runs it later, so item must live
                // until then.
                if (ImGui::MenuItem(item->Caption.c_str(), nullptr, item->Checked, item->Enabled))
                    Queue([item] {
                        if (item->OnClick) item->OnClick();
                    });
                ImGui::PopID();
            }
            ImGui::EndPopup();
        }
        ImGui::PopID();
    });
}

void TOverlay::Draw(TForm& form, double deltaSeconds, bool clear) {
    ImGui::SetCurrentContext(GuiContext);
    Drawing = this;
    ImGuiIO& io = ImGui::GetIO();
    const int width = std::max(form.ClientWidth(), 1), height = std::max(form.ClientHeight(), 1);
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // Two frames in the same millisecond give 0, but ImGui needs time to advance.
    io.DeltaTime = static_cast<float>(std::max(deltaSeconds, 0.001));
    for (int i = 0; i < 3; ++i)
        io.MouseDown[i] = ButtonDown[i] || ButtonPressed[i];
    if (!Target->FontTexture) {
        unsigned char* pixels = nullptr;
        int atlasWidth = 0, atlasHeight = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        Target->FontTexture = CreateOverlayTexture(atlasWidth, atlasHeight, pixels);
        ++TextureGeneration;
    }
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(Target->FontTexture)));
    // Texture marks what this frame uses; the sweep at the end deletes the rest.
    for (auto& [owner, texture] : Target->Textures)
        texture.Used = false;

    ImGui::NewFrame();
    // NewFrame has read them, so a quick click is down for this frame and up in the next.
    for (bool& p : ButtonPressed)
        p = false;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##form", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    // Popped right after Begin, so that they shape the form's window alone and the menus keep
    // their padding.
    ImGui::PopStyleVar(2);
    for (TControl* control : form.Controls())
        if (control->Visible) control->Draw();
    DrawPopups(form);
    ImGui::End();
    if (Browser) Browser->Draw(width, height);
    ImGui::Render();

    ImDrawData& drawData = *ImGui::GetDrawData();
    if (clear)
        FrameKey.clear();
    else
        DrawDataKey(drawData, TextureGeneration, FrameKey);
    // Three program frames alike take three ways: the first is drawn in full and resets Checked,
    // the second is drawn in full and captured, the third draws only what lies outside the cover
    // and shows the kept pixels. A changed key starts over.
    if (clear || FrameKey != LastKey) {
        if (clear) ClearOverlay(width, height, form.Color.R, form.Color.G, form.Color.B);
        RenderOverlayDrawData(&drawData);
        LastKey.swap(FrameKey);
        Checked = Kept = false;
    } else if (Kept) {
        RenderOverlayDrawData(&drawData, &Outside);
        Target->Cache.Show(width, height);
    } else {
        RenderOverlayDrawData(&drawData);
        if (!Checked) {
            // The second frame alike: keep the pixels that do not depend on the frame below.
            const ImVec2 white = io.Fonts->TexUvWhitePixel;
            TOverlayCover cover;
            // Capture runs only if OpaqueCover succeeds. Should either fail, Checked stops further
            // tries until the key changes, and the frames are drawn in full.
            Kept = OpaqueCover(drawData, io.Fonts->TexID, white.x, white.y, cover) &&
                   Target->Cache.Capture(width, height, cover.Rects);
            Outside = std::move(cover.Outside);
            Checked = true;
        }
    }
    // Comes after rendering, since the draw data may still name these textures. An owner not drawn
    // in this frame loses its texture. GL may hand out the freed name again, hence the new
    // generation.
    for (auto it = Target->Textures.begin(); it != Target->Textures.end();) {
        if (it->second.Used) {
            ++it;
        } else {
            DeleteOverlayTexture(it->second.Name);
            ++TextureGeneration;
            it = Target->Textures.erase(it);
        }
    }
    Drawing = nullptr;
}

} // namespace platform
