#pragma once
#include <string>

// The platform's file dialogs, as the shell hands them to the screen.

// What the dialog lists at first: texts (.txt, .md) or dictionaries (.yml, .yaml); all files are a choice in both.
enum class FileKind { Text, Dictionary };

// A dialog that answers at once (Windows). Returns false when the user cancelled; `picked` is UTF-8.
using FileDialogFn = bool (*)(bool save, const std::string& title, const std::string& start, std::string& picked,
                              FileKind kind);

// A desktop chooser that answers on a later frame (Linux: the XDG desktop portal). `start` returns false when it
// cannot be asked; `poll` is called every frame after a start until it stops answering Pending. Unavailable: nobody
// answered, the in-window chooser opens instead. NotLocal: the user chose something that is not a local file.
enum class DialogAnswer { Pending, Picked, Cancelled, Unavailable, NotLocal };
using StartDialogFn = bool (*)(bool save, const std::string& title, const std::string& start, FileKind kind);
using PollDialogFn = DialogAnswer (*)(std::string& picked);
