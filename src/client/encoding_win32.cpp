/*
 * Strict conversion between CP932 and UTF-8 through the Windows API, with UTF-16 as the middle
 * step; a failure in either half makes the whole conversion fail.
 */
#include "encoding.h"

#include <windows.h>

static const UINT kCp932 = 932;

// Both steps refuse what they cannot carry: MB_ERR_INVALID_CHARS on the way in, the default character on the way
// out (with best-fit mapping off, so "∑" never becomes a look-alike).
static bool ToWide(UINT codePage, const std::string& in, std::wstring& out)
{
    out.clear();
    // The API reports a zero length as an error, so empty text has to succeed here.
    if (in.empty())
        return true;
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminator is counted: "あ" is 3 bytes in UTF-8, 1 wide unit and 2 bytes in CP932.
    int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (size <= 0)
        return false;
    out.resize(size);
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), &out[0],
                               size) == size;
}

static bool FromWide(UINT codePage, const std::wstring& in, std::string& out)
{
    out.clear();
    if (in.empty())
        return true;
    DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // For CP_UTF8 the API demands a null pointer here and reports bad input by failing instead.
    BOOL* usedDefaultPtr = codePage == CP_UTF8 ? nullptr : &usedDefault;
    int size = WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr,
                                   usedDefaultPtr);
    if (size <= 0 || usedDefault)
        return false;
    out.resize(size);
    return WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), &out[0], size, nullptr,
                               usedDefaultPtr) == size &&
           !usedDefault;
}

bool DecodeCp932(const std::string& bytes, std::string& utf8)
{
    std::wstring wide;
    return ToWide(kCp932, bytes, wide) && FromWide(CP_UTF8, wide, utf8);
}

bool EncodeCp932(const std::string& utf8, std::string& bytes)
{
    std::wstring wide;
    return ToWide(CP_UTF8, utf8, wide) && FromWide(kCp932, wide, bytes);
}
