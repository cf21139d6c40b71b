#pragma once

// The native dialogs as the dialog commands use them: shown on the window's thread while the
// asking command's worker waits, without a time limit, for the user to close them. A dialog the
// window never answers counts as cancelled.

#include "app/command_dispatch.h"

namespace lumacrest {

OpenDialogAnswer show_open_dialog(ShellServices& shell, OpenDialogRequest request);
PathDialogAnswer show_save_dialog(ShellServices& shell, SaveDialogRequest request);
PathDialogAnswer show_folder_dialog(ShellServices& shell);

}  // namespace lumacrest
