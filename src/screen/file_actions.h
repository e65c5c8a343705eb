#pragma once
#include <string>

// The manuscript's file and draft, seen from the screen: open, save, save as, save the advice, the questions they
// ask, the window title, and the draft kept in the background. The text of record stays g_textBuffer.

// Takes this window's draft: restores the newest one no running window owns, or, given a file (the command line),
// opens that instead and leaves the older drafts alone. Starts the draft writer. Call once, after the GUI context
// exists and before the first frame.
void StartFiles(const char* file);

// The header's file buttons and notices, the shortcuts (Ctrl+O, Ctrl+S, Ctrl+Shift+S), the chooser and the
// questions. Call once per frame inside the main window.
void DrawFileBar();

// A file dropped on the window: opened now, or after asking when there are unsaved changes.
void OpenDroppedFile(const std::string& path);

// The window's title: the file's name and a mark while there are unsaved changes.
std::string WindowTitle();

// The open manuscript's file (absolute, UTF-8); empty for a manuscript never opened nor saved.
const std::string& ManuscriptPath();

// The window was asked to close: true when it may close now. With unsaved edits the draft is written first; when
// that fails, a question offers to save the manuscript to a file, and FilesCloseApproved turns true once the writer
// has decided (saved, or chose to close anyway).
bool FilesMayClose();
bool FilesCloseApproved();

// Writes the draft a last time; once, after the last frame.
void FinishFiles();

// A platform file dialog (Windows), used in place of the in-window chooser when set. Returns false when the user
// cancelled; `picked` is UTF-8.
using FileDialogFn = bool (*)(bool save, const std::string& title, const std::string& start, std::string& picked);
void SetFileDialog(FileDialogFn dialog);

// A desktop chooser that answers on a later frame (Linux: the XDG desktop portal), asked before the in-window
// chooser when set. `start` returns false when it cannot be asked; `poll` is called every frame after a start
// until it stops answering Pending. Unavailable: nobody answered, the in-window chooser opens instead. NotLocal:
// the user chose something that is not a local file. The platform wakes the frame loop when the answer arrives.
enum class DialogAnswer { Pending, Picked, Cancelled, Unavailable, NotLocal };
using StartDialogFn = bool (*)(bool save, const std::string& title, const std::string& start);
using PollDialogFn = DialogAnswer (*)(std::string& picked);
void SetAsyncFileDialog(StartDialogFn start, PollDialogFn poll);

// The in-window chooser (file_chooser.cpp), for when no platform dialog is set or none answers.
enum class ChooserMode { Open, Save };
void OpenFileChooser(ChooserMode mode, const char* title, const std::string& startPath);
bool FileChooserIsOpen();
// Draws the chooser while it is open; true on the frame the user picked a path (into `picked`).
bool DrawFileChooser(std::string& picked);
