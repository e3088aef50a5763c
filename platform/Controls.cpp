// Drawing the controls with Dear ImGui at their place in the form, and their clicks queued for
// the loop.
#include "platform/Controls.h"

#include "platform/Overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace platform {

namespace {
// Form coordinates are handed to ImGui as screen positions with no offset, so the overlay's origin
// has to be the top left corner of the form's client area.
ImVec2 TopLeft(const TControl& c) {
    const TRect r = c.BoundsInForm();
    return ImVec2(static_cast<float>(r.Left), static_cast<float>(r.Top));
}

ImVec2 SizeOf(const TControl& c) {
    return ImVec2(static_cast<float>(c.Width), static_cast<float>(c.Height));
}

ImU32 Colour(TColor c) {
    return IM_COL32(c.R, c.G, c.B, 255);
}

// The control's hint as a tooltip once the mouse rested on it for a moment.
void ShowTooltip(const TControl& c) {
    // The tooltip belongs to the item submitted last, so this has to be called directly after the
    // control's own widget. AllowWhenDisabled lets a greyed control still show its hint.
    if (!c.ShowHint || c.Hint.empty()) return;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer > 0.4f)
        ImGui::SetTooltip("%s", c.Hint.c_str());
}

// Drawing runs inside SwapBuffers, so the handler goes to the overlay's queue instead of being
// called here. An empty handler, or a click with no current overlay, is dropped.
void QueueClick(const std::function<void()>& handler) {
    if (handler && TOverlay::Current()) TOverlay::Current()->Queue(handler);
}

// A raised frame: light upper and left edges, dark lower and right ones.
void Bevel(ImDrawList* list, ImVec2 a, ImVec2 b) {
    // The corner b lies just outside the rectangle, hence the - 1: a panel at (10, 10) of 100 x 50
    // has b = (110, 60) and its dark edges at x = 109 and y = 59.
    list->AddLine(a, ImVec2(b.x - 1, a.y), IM_COL32(255, 255, 255, 255));
    list->AddLine(a, ImVec2(a.x, b.y - 1), IM_COL32(255, 255, 255, 255));
    list->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1), IM_COL32(128, 128, 128, 255));
    list->AddLine(ImVec2(b.x - 1, a.y), ImVec2(b.x - 1, b.y), IM_COL32(128, 128, 128, 255));
}
} // namespace

// Null until the panel sits in a form.
SDL_Window* TPanel::Handle() const {
    const TForm* form = Form();
    return form ? form->Handle() : nullptr;
}

// Form coordinates run downwards and GL's upwards, so y is measured from the bottom edge: with a
// client height of 600, Top 29 and Height 500 give y = 600 - 29 - 500 = 71. Without a form the
// panel's own bottom edge counts as the bottom, which gives y = 0.
TGLViewport TPanel::GLViewport() const {
    const TRect r = BoundsInForm();
    const TForm* form = Form();
    const int clientHeight = form ? form->ClientHeight() : r.Top + r.Height;
    return {r.Left, clientHeight - r.Top - r.Height, r.Width, r.Height};
}

void TPanel::Draw() {
    // A GL surface is left unpainted because anything filled here would cover what the program has
    // just drawn there. Its child controls are still drawn below.
    if (!GLSurface) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 a = TopLeft(*this), s = SizeOf(*this);
        const ImVec2 b(a.x + s.x, a.y + s.y);
        list->AddRectFilled(a, b, Colour(Color));
        Bevel(list, a, b);
        if (!Caption.empty()) {
            const ImVec2 t = ImGui::CalcTextSize(Caption.c_str());
            // Half of the spare room goes on each side: a text 40 wide in a panel 100 wide starts
            // 30 from the left. A wider text overhangs both sides equally.
            list->AddText(ImVec2(a.x + (s.x - t.x) / 2, a.y + (s.y - t.y) / 2),
                          ImGui::GetColorU32(ImGuiCol_Text), Caption.c_str());
        }
    }
    TWinControl::Draw();
}

void TButton::Draw() {
    // The object's address serves as the ImGui id, so two buttons with the same caption remain
    // separate widgets.
    ImGui::PushID(this);
    ImGui::SetCursorScreenPos(TopLeft(*this));
    ImGui::BeginDisabled(!Enabled);
    if (ImGui::Button(Caption.c_str(), SizeOf(*this))) QueueClick(OnClick);
    ImGui::EndDisabled();
    ShowTooltip(*this);
    ImGui::PopID();
}

void TLabel::Draw() {
    // The text can be measured only while ImGui has a font active, so the size is set here and not
    // when Caption changes. Until the first draw, layout sees the old Width and Height. Adding 0.5
    // rounds to the nearest pixel: 41.6 becomes 42.
    if (AutoSize) {
        const ImVec2 t = ImGui::CalcTextSize(Caption.c_str());
        Width = static_cast<int>(t.x + 0.5f);
        Height = static_cast<int>(t.y + 0.5f);
    }
    ImGui::GetWindowDrawList()->AddText(TopLeft(*this), Colour(FontColor), Caption.c_str());
}

void TListBox::Draw() {
    ImGui::PushID(this);
    ImGui::SetCursorScreenPos(TopLeft(*this));
    ImGui::BeginDisabled(!Enabled);
    if (ImGui::BeginListBox("##items", SizeOf(*this))) {
        for (size_t i = 0; i < Items.size(); ++i) {
            // The index is the id, so lines with equal text can be selected separately.
            ImGui::PushID(static_cast<int>(i));
            const int index = static_cast<int>(i);
            if (ImGui::Selectable(Items[i].c_str(), index == ItemIndex)) {
                TListBox* box = this;
                // The selection changes when the loop runs the queue, not in this frame. Items may
                // have become shorter by then, so the index is tested again. ItemIndex is set
                // before OnClick, so the handler reads the new line. The list box has to outlive
                // the queued call.
                TOverlay::Current()->Queue([box, index] {
                    if (index >= static_cast<int>(box->Items.size())) return;
                    box->ItemIndex = index;
                    if (box->OnClick) box->OnClick();
                });
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    ImGui::EndDisabled();
    ShowTooltip(*this);
    ImGui::PopID();
}

void TImage::SetPicture(TPicture picture) {
    Shown = std::move(picture);
    // The number goes to the overlay along with the picture, so a new picture of the same size can
    // be told from the one before.
    ++Version;
    if (AutoSize && !Shown.Empty()) {
        Width = Shown.Width;
        Height = Shown.Height;
    }
}

void TImage::Draw() {
    if (Shown.Empty()) return;
    // Repeated from SetPicture because AutoSize may have been switched on after the picture was
    // set.
    if (AutoSize) {
        Width = Shown.Width;
        Height = Shown.Height;
    }
    void* texture = TOverlay::Current()->Texture(this, Version, Shown);
    if (!texture) return;
    const ImVec2 a = TopLeft(*this);
    ImVec2 b(a.x + static_cast<float>(Width), a.y + static_cast<float>(Height));
    ImVec2 uv(1, 1);
    // A picture 200 x 100 in a control 50 x 100 gives uv = (0.25, 1): its left quarter is shown at
    // full scale. A picture smaller than the control gives uv = 1 and keeps its own size, leaving
    // the rest of the control unpainted.
    if (!Stretch) { // the picture at its own size, cut to the control
        uv = ImVec2(std::min(1.0f, static_cast<float>(Width) / Shown.Width),
                    std::min(1.0f, static_cast<float>(Height) / Shown.Height));
        b = ImVec2(a.x + uv.x * Shown.Width, a.y + uv.y * Shown.Height);
    }
    ImGui::GetWindowDrawList()->AddImage(texture, a, b, ImVec2(0, 0), uv);
}

// The returned pointer stays valid as more items are added, since the list holds owners and not
// the items themselves. Clear ends its life.
TMenuItem* TPopupMenu::Add(std::string caption, std::function<void()> onClick) {
    auto item = std::make_unique<TMenuItem>();
    item->Caption = std::move(caption);
    item->OnClick = std::move(onClick);
    Items.push_back(std::move(item));
    return Items.back().get();
}

// Only notes the request. Two calls before the overlay takes it open the menu once, at the later
// point.
void TPopupMenu::Popup(int x, int y) {
    PopupRequested = true;
    PopupAt = {x, y};
}

bool TPopupMenu::TakePopupRequest() {
    const bool requested = PopupRequested;
    PopupRequested = false;
    return requested;
}

void TToolButton::SetGlyph(TPicture picture) {
    GlyphPicture = std::move(picture);
    ++Version;
}

void TToolButton::Draw() {
    // The toolbar draws the separators' lines itself.
    if (Style == TToolButtonStyle::Separator) return;
    ImGui::PushID(this);
    const ImVec2 a = TopLeft(*this);
    // The arrow's 12 pixels are the ones Realign adds to a drop-down button: of a width of 35, the
    // main part keeps 23.
    const int arrow = Style == TToolButtonStyle::DropDown ? 12 : 0;
    const ImVec2 buttonSize(static_cast<float>(Width - arrow), static_cast<float>(Height));
    ImGui::SetCursorScreenPos(a);
    ImGui::BeginDisabled(!Enabled);
    bool clicked = false;
    void* texture =
        GlyphPicture.Empty() ? nullptr : TOverlay::Current()->Texture(this, Version, GlyphPicture);
    if (texture) {
        // ImageButton adds the frame padding around the picture, so without this the button would
        // grow beyond its bounds and under the arrow.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
        clicked = ImGui::ImageButton(texture, buttonSize);
        ImGui::PopStyleVar();
    } else {
        clicked = ImGui::Button(Caption.c_str(), buttonSize);
    }
    // Called once here for the main part and again after the arrow, as each is an ImGui item of
    // its own.
    ShowTooltip(*this);
    bool openMenu = false;
    if (arrow) {
        ImGui::SetCursorScreenPos(ImVec2(a.x + buttonSize.x, a.y));
        openMenu = ImGui::Button("##arrow", ImVec2(static_cast<float>(arrow), buttonSize.y));
        const ImVec2 centre(a.x + buttonSize.x + arrow / 2.0f, a.y + buttonSize.y / 2.0f);
        ImGui::GetWindowDrawList()->AddTriangleFilled(
            ImVec2(centre.x - 3, centre.y - 1.5f), ImVec2(centre.x + 3, centre.y - 1.5f),
            ImVec2(centre.x, centre.y + 1.5f), ImGui::GetColorU32(ImGuiCol_Text));
        ShowTooltip(*this);
    }
    ImGui::EndDisabled();
    if (clicked) {
        if (OnClick)
            QueueClick(OnClick);
        else if (arrow)
            openMenu = true;
    }
    // The menu's corner is placed at the lower left corner of the whole button, also when the
    // arrow was clicked.
    if (openMenu && DropdownMenu)
        DropdownMenu->Popup(static_cast<int>(a.x), static_cast<int>(a.y) + Height);
    ImGui::PopID();
}

TToolBar::TToolBar() {
    Align = TAlign::Top;
    Height = 29;
}

void TToolBar::Realign() {
    // x is the left edge of the next visible child. With the default sizes a button, a separator
    // and a drop-down button start at 0, 23 and 31, and the row ends at 66. A hidden child takes
    // no room. A child that is not a tool button keeps its own bounds but still moves x on by its
    // width.
    int x = 0;
    for (TControl* c : Controls()) {
        if (!c->Visible) continue;
        auto* button = dynamic_cast<TToolButton*>(c);
        if (button && button->Style == TToolButtonStyle::Separator)
            c->SetBounds(x, 2, 8, ButtonHeight);
        else if (button)
            c->SetBounds(x, 2, ButtonWidth + (button->Style == TToolButtonStyle::DropDown ? 12 : 0),
                         ButtonHeight);
        x += c->Width;
    }
    TWinControl::Realign();
}

void TToolBar::Draw() {
    Realign(); // buttons shown or hidden since the last layout
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 a = TopLeft(*this), s = SizeOf(*this);
    list->AddRectFilled(a, ImVec2(a.x + s.x, a.y + s.y), Colour(Color));
    // The lines go on after the background fill, which would otherwise cover them.
    for (TControl* c : Controls()) {
        auto* button = dynamic_cast<TToolButton*>(c);
        if (!c->Visible || !button || button->Style != TToolButtonStyle::Separator) continue;
        const ImVec2 p = TopLeft(*c);
        list->AddLine(ImVec2(p.x + 3, p.y + 2), ImVec2(p.x + 3, p.y + ButtonHeight - 2),
                      IM_COL32(128, 128, 128, 255));
    }
    TWinControl::Draw();
}

} // namespace platform
