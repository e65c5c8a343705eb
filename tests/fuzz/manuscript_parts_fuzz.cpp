// Any text, any part size: the parts cover the text in order without gaps, none is longer than asked, and no cut
// falls inside a character or between CR and LF.
#include "text/manuscript_parts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t maxChars = (data[0] | (data[1] << 8)) % 400; // 0 (never split) to a few hundred
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<TextPart> parts = SplitManuscript(text, maxChars);
    if (parts.empty() || parts.front().begin != 0 || parts.back().end != text.size())
        std::abort();
    for (size_t i = 0; i < parts.size(); ++i) {
        const TextPart& part = parts[i];
        if (part.begin >= part.end && !(text.empty() && parts.size() == 1))
            std::abort();
        if (i > 0 && part.begin != parts[i - 1].end)
            std::abort();
        size_t chars = 0;
        for (size_t at = part.begin; at < part.end; ++at)
            chars += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (maxChars > 0 && chars > maxChars + (chars == 2 && text.compare(part.begin, 2, "\r\n") == 0))
            std::abort(); // only a lone CR LF in a part of one character is kept whole
        if (i > 0 && part.begin < text.size()) {
            if (text[part.begin - 1] == '\r' && text[part.begin] == '\n')
                std::abort();
            // A cut never splits a well-formed character: it follows the whole character before it.
            if ((static_cast<unsigned char>(text[part.begin]) & 0xC0) == 0x80 &&
                (static_cast<unsigned char>(text[part.begin - 1]) & 0xC0) == 0xC0)
                std::abort();
        }
    }
    return 0;
}
