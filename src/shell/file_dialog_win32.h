#pragma once
#include "client/utf16_win32.h"
#include "screen/leaves/file_dialogs.h"

#include <string>

// The system's file dialogs; a FileDialogFn for the screen (screen/leaves/file_dialogs.h).
bool SystemFileDialog(bool save, const std::string& title, const std::string& start, std::string& picked,
                      FileKind kind);
