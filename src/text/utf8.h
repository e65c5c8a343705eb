#pragma once
#include <cstddef>
#include <string>

// Code points and the clusters a caret never splits, in UTF-8 held by a std::string.

// Decodes the code point at `pos` and returns its length in bytes (at least 1; a stray byte reads as U+FFFD).
int DecodeUtf8(const char* text, size_t size, size_t pos, char32_t* out);
void AppendUtf8(std::string& out, char32_t c);

// Marks that stay with the character before them: combining marks, variation selectors, zero-width joiner,
// emoji skin tones. A caret or a row break never falls in front of one.
bool IsAttachedMark(char32_t c);

// The nearest code-point boundary at or before `pos`.
size_t ClampToCodePoint(const std::string& text, size_t pos);

// The next / previous caret stop: a code point with its attached marks; "\r\n" counts as one.
size_t NextCaretStop(const std::string& text, size_t pos);
size_t PrevCaretStop(const std::string& text, size_t pos);

// Code points, line breaks (\n, \r) not counted.
size_t CountCharacters(const std::string& text);
