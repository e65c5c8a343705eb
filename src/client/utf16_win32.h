#pragma once
#include <string>

// Windows speaks UTF-16; everything of ours is UTF-8.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const wchar_t* wide);
