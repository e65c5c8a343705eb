// The dictionary travels with the program: the `ipadic` folder next to the exe.
#include "text/lint_words.h"

#include <windows.h>

std::string LintDictionaryFolder()
{
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, DWORD(sizeof(path) / sizeof(path[0])));
    if (n == 0 || n >= sizeof(path) / sizeof(path[0]))
        return "ipadic";
    std::wstring folder(path, n);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    folder += L"ipadic";
    // MeCab takes UTF-8 file names.
    int size = WideCharToMultiByte(CP_UTF8, 0, folder.data(), int(folder.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.data(), int(folder.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}
