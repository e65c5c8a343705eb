// The system's Open and Save As dialogs (comdlg32), for the screen's file actions.
#include "file_dialog_win32.h"

#include "client/utf16_win32.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

// Blocks until the user closes the dialog. picked is written only on success; a cancel or a failed
// call returns false and leaves it as it was.
bool SystemFileDialog(bool save, const std::string& title, const std::string& start, std::string& picked,
                      FileKind kind)
{
    // Long paths fit: the buffer is the dialog's answer, not a limit we pick by guess.
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring startWide = WideFromUtf8(start);
    std::wstring folder;
    // An existing directory becomes the folder the dialog opens in; any other start goes into the
    // buffer as the suggested file. It must be shorter than the buffer so a terminating null
    // remains: 32767 characters fit, 32768 are dropped.
    if (!startWide.empty()) {
        DWORD attributes = GetFileAttributesW(startWide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folder = startWide;
        else if (startWide.size() < file.size())
            std::copy(startWide.begin(), startWide.end(), file.begin());
    }
    std::wstring titleWide = WideFromUtf8(title);
    // Label and pattern pairs, each ended by a null. The list ends at an empty string, which the
    // literal's own terminator supplies after the last written \0.
    static const wchar_t kFilter[] = L"テキスト (*.txt, *.md)\0*.txt;*.md\0すべてのファイル (*.*)\0*.*\0";
    static const wchar_t kDictionaryFilter[] = L"辞書 (*.yml, *.yaml)\0*.yml;*.yaml\0すべてのファイル (*.*)\0*.*\0";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    // Finds only a window of the calling thread, so the dialog has an owner only when called from
    // the window's thread.
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = kind == FileKind::Dictionary ? kDictionaryFilter : kFilter;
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
