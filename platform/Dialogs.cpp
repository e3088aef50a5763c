// The open-file dialog: its browser's folder, filter and choice, drawn by the overlay while
// Execute keeps the main loop running.
#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/FileBrowser.h"
#include "platform/MainLoop.h"
#include "platform/Overlay.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <imgui.h>

namespace platform {

namespace fs = std::filesystem;

namespace {
// A local static is built on first use, so a hook can be set even while other globals are still
// being initialised.
TOpenDialogHook& DialogHook() {
    static TOpenDialogHook h;
    return h;
}

// An empty name means the current directory. weakly_canonical resolves links and ".." and accepts
// a path whose last parts do not exist.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error) return folder;
    path = fs::weakly_canonical(path, error);
    return path.string();
}
} // namespace

void SetOpenDialogHook(TOpenDialogHook h) {
    DialogHook() = std::move(h);
}

TFileBrowser::TFileBrowser(TOpenDialog& d) : Dialog(d) {
    Filters = ParseFilter(d.Filter);
    // The dialog counts filters from 1, the browser from 0: FilterIndex 2 becomes 1. A value out
    // of range selects the first filter.
    FilterIndex = d.FilterIndex >= 1 && d.FilterIndex <= static_cast<int>(Filters.size())
                      ? d.FilterIndex - 1
                      : 0;
    // Just the name part is proposed; the folder to start in comes from InitialDir.
    const std::string proposed = fs::path(d.FileName).filename().string();
    std::strncpy(Typed, proposed.c_str(), sizeof Typed - 1);
    // Comes last because Enter reads Filters and FilterIndex.
    Enter(d.InitialDir);
}

void TFileBrowser::Enter(const std::string& folder) {
    Folder = AbsoluteFolder(folder);
    const std::vector<std::string> masks =
        Filters.empty() ? std::vector<std::string>{} : Filters[FilterIndex].Masks;
    Entries = ListFolder(Folder, masks);
    // Selected is an index into Entries, which has just been replaced.
    Selected = -1;
}

void TFileBrowser::SetFilter(int index) {
    if (index < 0 || index >= static_cast<int>(Filters.size())) return;
    FilterIndex = index;
    // Lists the same folder again through the new masks.
    Enter(Folder);
}

// A folder is entered and the dialog stays open; any other name becomes the Result, whether or not
// such a file exists. Relative names start from Folder.
void TFileBrowser::Choose(const std::string& name) {
    if (name.empty()) return;
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(Folder) / name;
    // With an error code, a path that cannot be examined counts as no folder instead of raising an
    // exception.
    std::error_code error;
    if (fs::is_directory(path, error)) {
        Enter(path.string());
        Typed[0] = 0;
        return;
    }
    Result = ApplyDefaultExt(path.lexically_normal().string(), Dialog.DefaultExt);
    // Done ends the loop in Execute, and Accepted tells it that Result holds a choice.
    Accepted = Done = true;
}

void TFileBrowser::Cancel() {
    Accepted = false;
    Done = true;
}

void TFileBrowser::Draw(int clientWidth, int clientHeight) {
    // The window keeps 16 pixels free in a small form: a client area of 400 x 300 gives 384 x 284,
    // one of 800 x 600 the full 560 x 380.
    const ImVec2 size(std::min(560.0f, static_cast<float>(clientWidth) - 16.0f),
                      std::min(380.0f, static_cast<float>(clientHeight) - 16.0f));
    ImGui::SetNextWindowPos(ImVec2(clientWidth * 0.5f, clientHeight * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
    bool open = true;
    // ImGui takes the id from the part after ###, so the window keeps its identity whatever the
    // title says.
    const std::string title = (Dialog.Title.empty() ? "Open" : Dialog.Title) + "###openDialog";
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        if (ImGui::Button("Up")) Enter((fs::path(Folder) / "..").string());
        ImGui::SameLine();
        ImGui::TextUnformatted(Folder.c_str());
        // A negative child height leaves that much room below the list, here for the name and
        // filter rows.
        const float footer = ImGui::GetFrameHeightWithSpacing() * 2;
        // The choice is only collected while the widgets are drawn. Choose may enter a folder and
        // replace Entries, which must not happen while the loop below holds a reference into it.
        std::string chosen;
        if (ImGui::BeginChild("##entries", ImVec2(0, -footer), true)) {
            for (size_t i = 0; i < Entries.size(); ++i) {
                const TFolderEntry& entry = Entries[i];
                const std::string label = entry.Folder ? "[" + entry.Name + "]" : entry.Name;
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(label.c_str(), Selected == static_cast<int>(i),
                                      ImGuiSelectableFlags_AllowDoubleClick)) {
                    Selected = static_cast<int>(i);
                    if (!entry.Folder) std::strncpy(Typed, entry.Name.c_str(), sizeof Typed - 1);
                    if (ImGui::IsMouseDoubleClicked(0)) chosen = entry.Name;
                }
                ImGui::PopID();
            }
        }
        // ImGui requires EndChild, and End further down, even when the matching Begin call
        // returned false.
        ImGui::EndChild();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("File name:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1);
        if (ImGui::InputText("##name", Typed, sizeof Typed, ImGuiInputTextFlags_EnterReturnsTrue))
            chosen = Typed;
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Files of type:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 140.0f));
        const char* current =
            Filters.empty() ? "All files" : Filters[FilterIndex].Description.c_str();
        if (ImGui::BeginCombo("##filter", current)) {
            // SetFilter replaces Entries but leaves Filters alone, so this loop can go on after
            // it.
            for (size_t i = 0; i < Filters.size(); ++i)
                if (ImGui::Selectable(Filters[i].Description.c_str(),
                                      static_cast<int>(i) == FilterIndex))
                    SetFilter(static_cast<int>(i));
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        if (ImGui::Button("Open", ImVec2(64, 0))) chosen = Typed;
        ImGui::SameLine();
        // Shares the flag of the window's close box, so both ways out end in Cancel below.
        if (ImGui::Button("Cancel", ImVec2(64, 0))) open = false;
        if (!chosen.empty()) Choose(chosen);
    }
    ImGui::End();
    if (!open) Cancel();
}

bool TOpenDialog::Execute() {
    // A hook replaces the dialog completely and its answer is returned as it stands.
    if (DialogHook()) return DialogHook()(*this);
    TApplication& app = Application();
    TMainLoop* loop = app.MainLoop();
    TOverlay* overlay = loop ? loop->Overlay() : nullptr;
    // Without a form, a usable overlay or a running application nothing could show or end the
    // dialog. A browser already set means another Execute is still in progress.
    if (!overlay || !loop->Form() || !overlay->Usable() || overlay->Browser || !app.Running())
        return false;
    TFileBrowser browser(*this);
    overlay->Browser = &browser;
    // Passes of the main loop run nested inside the handler that called Execute, so timers and
    // other handlers can fire before it returns.
    while (!browser.Done && app.Running()) {
        app.Step();
        // The pass may have closed the dialog or ended the program, and waiting then would hold up
        // the return until another event came.
        if (!browser.Done && app.Running()) loop->WaitForWork();
    }
    // The browser lives on this stack frame, so the overlay must let go of it before the return.
    overlay->Browser = nullptr;
    // FileName keeps its former value when nothing was chosen.
    if (!browser.Accepted) return false;
    FileName = browser.Result;
    return true;
}

} // namespace platform
