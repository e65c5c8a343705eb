/*
 * Converts between UTF-8 and UTF-16 in two calls, one to measure and one to fill.
 */
#include "utf16_win32.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& utf8)
{
    // Length -1 reads up to the terminator and counts it, hence size - 1. A failed call returns 0
    // and gives an empty string.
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
