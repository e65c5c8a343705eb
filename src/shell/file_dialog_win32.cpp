// The system's Open and Save As dialogs (comdlg32), for the screen's file actions.
#include "file_dialog_win32.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

static std::wstring Wide(const std::string& utf8)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], size);
    return out;
}

std::string Utf8FromWide(const wchar_t* wide)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring WideFromUtf8(const std::string& utf8)
{
    return Wide(utf8);
}

bool SystemFileDialog(bool save, const std::string& title, const std::string& start, std::string& picked)
{
    // Long paths fit: the buffer is the dialog's answer, not a limit we pick by guess.
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring startWide = Wide(start);
    std::wstring folder;
    if (!startWide.empty()) {
        DWORD attributes = GetFileAttributesW(startWide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folder = startWide;
        else if (startWide.size() < file.size())
            std::copy(startWide.begin(), startWide.end(), file.begin());
    }
    std::wstring titleWide = Wide(title);
    static const wchar_t kFilter[] = L"テキスト (*.txt, *.md)\0*.txt;*.md\0すべてのファイル (*.*)\0*.*\0";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = titleWide.c_str();
    dialog.Flags = OFN_NOCHANGEDIR | OFN_EXPLORER |
                   (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    BOOL ok = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!ok)
        return false;
    picked = Utf8FromWide(file.data());
    return true;
}
