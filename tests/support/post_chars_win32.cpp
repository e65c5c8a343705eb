// post_chars.exe HEX...: posts each code point (hexadecimal) to the program's window as WM_CHAR, in UTF-16 units,
// the way the system delivers typed text.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    HWND window = FindWindowW(L"BrevitaProofApp", nullptr);
    if (!window) {
        std::fprintf(stderr, "post_chars: no BrevitaProofApp window\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        unsigned long c = std::strtoul(argv[i], nullptr, 16);
        if (c >= 0x10000) {
            c -= 0x10000;
            PostMessageW(window, WM_CHAR, 0xD800 + (c >> 10), 1);
            PostMessageW(window, WM_CHAR, 0xDC00 + (c & 0x3FF), 1);
        } else {
            PostMessageW(window, WM_CHAR, c, 1);
        }
    }
    return 0;
}
