#pragma once
#include <string>

// CP932 (Windows' Japanese code page, what most tools call Shift_JIS) and UTF-8, both ways and strict: nothing is
// guessed, dropped or replaced. encoding_iconv.cpp (glibc) / encoding_win32.cpp (the system's code page 932).

// False when the bytes are not CP932 text.
bool DecodeCp932(const std::string& bytes, std::string& utf8);

// False when the text holds a character CP932 lacks.
bool EncodeCp932(const std::string& utf8, std::string& bytes);
