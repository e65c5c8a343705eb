/*
 * Converts between UTF-8 bytes and code points, and finds the places where a caret may stop. The
 * caret functions work on byte offsets and build on DecodeUtf8, IsAttachedMark and
 * ClampToCodePoint; nothing is kept between calls. Malformed bytes are stepped over one at a time,
 * so a forward walk always advances.
 */
#include "utf8.h"

// `pos` must be less than `size`, since the first byte is read without a check.
int DecodeUtf8(const char* text, size_t size, size_t pos, char32_t* out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text) + pos;
    size_t left = size - pos;
    unsigned char b = s[0];
    int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || static_cast<size_t>(length) > left) {
        *out = 0xFFFD;
        return 1;
    }
    // The lead byte gives its low bits and each following byte six more. For E3 81 82: 0x3, then
    // 0xC1, then 0x3042 (あ).
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *out = 0xFFFD;
            // Consumes the lead byte alone, so that the byte that broke the sequence is decoded
            // afresh by the next call.
            return 1;
        }
        c = (c << 6) | (s[i] & 0x3F);
    }
    *out = c;
    return length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The reverse of decoding: 0x3042 gives E3, 81, 82.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsAttachedMark(char32_t c)
{
    if (c < 0x0300) // Latin text, asked about every character it has
        return false;
    // 0x3099 and 0x309A are the combining voiced sound marks, so か followed by U+3099 is a single
    // caret stop.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x3099 || c == 0x309A || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

size_t ClampToCodePoint(const std::string& text, size_t pos)
{
    if (pos >= text.size())
        return text.size();
    // Bytes of the form 10xxxxxx continue a character: in "あ", offsets 1 and 2 both go back to 0.
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

size_t NextCaretStop(const std::string& text, size_t pos)
{
    if (pos >= text.size())
        return text.size();
    if (text.compare(pos, 2, "\r\n") == 0)
        return pos + 2;
    char32_t c;
    bool joined = false; // the character after a zero-width joiner belongs to the same cluster
    pos += DecodeUtf8(text.data(), text.size(), pos, &c);
    while (pos < text.size()) {
        int length = DecodeUtf8(text.data(), text.size(), pos, &c);
        if (!IsAttachedMark(c) && !joined)
            break;
        // For 👩, joiner, 💻 the lengths are 4, 3 and 4: the joiner is itself a mark and sets
        // `joined`, which takes in 💻, so the stop is at 11.
        joined = c == 0x200D;
        pos += length;
    }
    return pos;
}

size_t PrevCaretStop(const std::string& text, size_t pos)
{
    pos = ClampToCodePoint(text, pos);
    if (pos == 0)
        return 0;
    if (pos >= 2 && text.compare(pos - 2, 2, "\r\n") == 0)
        return pos - 2;
    // Step back to the start of the cluster: walk back over marks (and joined characters) to a base character.
    size_t at = ClampToCodePoint(text, pos - 1);
    // Goes back while the character at `at` is a mark or the one before it is a joiner. From 11 in
    // the same example: 7 follows a joiner, 4 is the joiner, 0 is the stop.
    while (at > 0) {
        char32_t c;
        DecodeUtf8(text.data(), text.size(), at, &c);
        size_t before = ClampToCodePoint(text, at - 1);
        char32_t b;
        DecodeUtf8(text.data(), text.size(), before, &b);
        if (!IsAttachedMark(c) && b != 0x200D)
            break;
        at = before;
    }
    return at;
}

size_t CountCharacters(const std::string& text)
{
    size_t count = 0;
    // Counting the bytes that are not continuations counts code points, so a combining mark counts
    // separately: "aあ\r\n" gives 2.
    for (unsigned char b : text)
        count += (b & 0xC0) != 0x80 && b != '\n' && b != '\r';
    return count;
}
