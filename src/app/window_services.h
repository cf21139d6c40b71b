#pragma once

// What the commands need of the studio's one window, beyond running tasks on its thread: the
// native file dialogs, the clipboard, a drag of a file out of the window, full screen. The shell
// implements these over GTK.
//
// Every method is called on the window's thread only: commands on other threads hand their calls
// over (window_hand_over.h). None of them may wait for the user on that thread: a dialog is shown
// and answered later through its `done`.

#include "delivery/image_pixels.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumacrest {

// One file-type filter: a name shown to the user and the extensions it admits (lower case,
// without the dot), which match file names whatever their letter case (a.PNG as a.png).
struct FileTypeFilter {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileTypeFilter&) const = default;
};

// An open dialog with one filter and no other option: no title, no starting folder.
struct OpenDialogRequest {
    bool several_files = false;  // false: exactly one file may be picked
    FileTypeFilter filter;
    bool operator==(const OpenDialogRequest&) const = default;
};

// A save dialog proposing a file name, with one filter, that asks before it replaces an existing
// file. No title, no starting folder.
struct SaveDialogRequest {
    std::string proposed_name;
    FileTypeFilter filter;
    bool operator==(const SaveDialogRequest&) const = default;
};

// One chosen entry: its local path, or none when the entry is not a local file (a remote
// location the file system cannot open).
using ChosenPath = std::optional<std::filesystem::path>;

// The answer of an open dialog: the entries in the order the dialog gives them, or none when the
// user cancelled.
using OpenDialogAnswer = std::optional<std::vector<ChosenPath>>;
// The answer of a save or folder dialog: none when the user cancelled or chose no local path.
using PathDialogAnswer = ChosenPath;

// Why the clipboard took no image, with the platform's text.
struct ClipboardFailure {
    enum class Step { Open, Write };
    Step step = Step::Open;
    std::string text;
    bool operator==(const ClipboardFailure&) const = default;
};

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Shows the dialog and returns at once. `done` is called exactly once, on the window's thread,
    // when the dialog is closed; a `done` that is dropped without being called counts as a cancel.
    virtual void open_files(OpenDialogRequest request, std::function<void(OpenDialogAnswer)> done) = 0;
    virtual void save_file(SaveDialogRequest request, std::function<void(PathDialogAnswer)> done) = 0;
    // A folder picker: no filter, no other option.
    virtual void pick_folder(std::function<void(PathDialogAnswer)> done) = 0;

    // Puts the image on the system clipboard in place of what it held.
    virtual std::expected<void, ClipboardFailure> copy_image(RgbaImage image) = 0;

    // Begins a drag of the one file out of the window, offering only the copy operation, with the
    // preview (when the file could be decoded) under the pointer, scaled as the shell likes; a drag
    // that is cancelled or refused slides back. Answers once the drag has begun, or the platform's
    // text when it would not begin. What happens to the drop is not reported.
    virtual std::expected<void, std::string> start_file_drag(std::filesystem::path file,
                                                             std::optional<RgbaImage> preview) = 0;

    // Enters (true) or leaves (false) full screen; asking for the state the window is in is no error.
    virtual void set_fullscreen(bool fullscreen) = 0;
};

}  // namespace lumacrest
