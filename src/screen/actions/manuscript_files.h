#pragma once
#include "screen/state/screen_state.h"

#include <string>

// The manuscript's file and draft: open, save, save as, save the advice, the questions they ask, the window title,
// and the draft kept in the background.

// Takes this window's draft: restores the newest one no running window owns, or, given a file (the command line),
// opens that instead and leaves the older drafts alone. Starts the draft writer. Call once, after the GUI context
// exists and before the first frame.
void StartFiles(const char* file);

// Once a frame: the draft hears of an edit, a notice goes at the writer's first edit, the desktop's chooser is asked.
void UpdateFiles();
// Seconds until the draft writer must be handed the edits it has not heard of (a frame then); negative: none wait.
double SecondsUntilDraftHandOver();
// Hands them over now: for a window that stops drawing (minimised, hidden), so they never wait for its next frame.
void HandOverDraft();

// The buttons' and the shortcuts' actions: the chooser (or a platform dialog) for `purpose`; save (as, when the
// manuscript has no file yet); a path the chooser picked; the in-window chooser closed without one.
void ChooseFile(Manuscript::Purpose purpose);
void SaveManuscriptFile();
void PickedFile(const std::string& path);
void ChooserClosed();

// The open question answered with the button at `answer`, in the order the question shows them (0: 復元, 破棄して
// 開く, UTF-8 で保存; a changed file's 上書き保存 / 再読み込み / 別の名前で保存 / キャンセル; a restored draft's
// ファイルを開く / 下書きを残す; closing's ファイルに保存して閉じる / 保存せずに閉じる / キャンセル), or put off (a
// draft stays for a later start; a close that waited for a save stays open).
void AnswerFileQuestion(int answer);
void PutOffFileQuestion();

// A file dropped on the window: opened now, or after asking when there are unsaved changes.
void OpenDroppedFile(const std::string& path);

// The window's title: the file's name and a mark while there are unsaved changes.
std::string WindowTitle();
// A path's file name, 無題 for none.
std::string FileName(const std::string& path);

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
void SetFileDialog(FileDialogFn dialog);

// A desktop chooser that answers on a later frame (Linux: the XDG desktop portal), asked before the in-window
// chooser when set. `start` returns false when it cannot be asked; `poll` is called every frame after a start
// until it stops answering Pending. Unavailable: nobody answered, the in-window chooser opens instead. NotLocal:
// the user chose something that is not a local file. The platform wakes the frame loop when the answer arrives.
void SetAsyncFileDialog(StartDialogFn start, PollDialogFn poll);
