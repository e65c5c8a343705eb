#pragma once
#include <string>

// The system's file dialogs; a FileDialogFn for the screen (screen/file_actions.h).
bool SystemFileDialog(bool save, const std::string& title, const std::string& start, std::string& picked);

// UTF-8 and the wide strings Windows speaks.
std::string Utf8FromWide(const wchar_t* wide);
std::wstring WideFromUtf8(const std::string& utf8);
