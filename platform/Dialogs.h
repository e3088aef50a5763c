// The open-file dialog: a file browser drawn by the toolkit over the form, honouring the filter,
// title, default extension and starting folder. Execute() is modal: it keeps the main loop running
// (timers, idle drawing, events) until the user chooses a file or cancels.
#pragma once

#include "platform/FileFilter.h"
#include "platform/Forms.h"

#include <functional>
#include <string>

namespace platform {

class TOpenDialog : public TComponent {
  public:
    // "Description|mask;mask|Description|mask", e.g. "Unreal Script (*.uc)|*.uc".
    std::string Filter;
    int FilterIndex = 1; // 1-based, as the toolkit counts
    // Appended (with a dot) to a typed name that has no extension; "uc", ".uc" and "*.uc" all
    // mean ".uc".
    std::string DefaultExt;
    std::string Title;      // the dialog's caption; "Open" when empty
    std::string InitialDir; // starting folder; the current folder when empty
    // In: the proposed name; out: the chosen file's full path.
    std::string FileName;

    // True when the user chose a file (FileName holds it), false when cancelled or when the
    // program closes while the dialog is open.
    bool Execute();
};

// Tests and scripted runs answer dialogs without a user: while a hook is set, Execute() calls it
// instead of showing the browser; the hook may set FileName and returns Execute's result.
using TOpenDialogHook = std::function<bool(TOpenDialog& dialog)>;
void SetOpenDialogHook(TOpenDialogHook hook);

} // namespace platform
