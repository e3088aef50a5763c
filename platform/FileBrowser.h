// The open-file dialog's browser: the folder shown, its listing under the chosen filter, the typed
// name and the outcome. Drawn by the overlay while TOpenDialog::Execute waits.
#pragma once

#include "platform/FileFilter.h"

#include <string>
#include <vector>

namespace platform {

class TOpenDialog;

class TFileBrowser {
  public:
    explicit TFileBrowser(TOpenDialog& dialog);

    // Shows folder (made absolute); the listing follows the current filter.
    void Enter(const std::string& folder);
    void SetFilter(int index); // 0-based
    // A name typed or picked: a folder is entered, anything else is the dialog's answer (relative
    // names are taken in the folder shown; the default extension is applied).
    void Choose(const std::string& name);
    void Cancel();

    // Draws the dialog over a client area of the given size.
    void Draw(int clientWidth, int clientHeight);

    bool Done = false, Accepted = false;
    std::string Result;
    std::string Folder;
    std::vector<TFileFilter> Filters;
    int FilterIndex = 0;
    std::vector<TFolderEntry> Entries;
    int Selected = -1;

  private:
    TOpenDialog& Dialog;
    char Typed[1024] = {};
};

} // namespace platform
