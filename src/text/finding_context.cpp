#include "finding_context.h"

#include "utf8.h"

#include <algorithm>
#include <cstring>

namespace {

bool Ends(char32_t c)
{
    return c == U'。' || c == U'．' || c == U'！' || c == U'？' || c == U'!' || c == U'?';
}

bool Closes(char32_t c)
{
    return c == U'」' || c == U'』' || c == U'）' || c == U')' || c == U'】' || c == U'〉' || c == U'》' || c == U'"';
}

bool Breaks(char32_t c)
{
    return c == U'\n' || c == U'\r';
}

// Boundaries as ClampToCodePoint has them: a byte that is not a continuation byte (so broken UTF-8 is never split
// differently from the editor). The code point at `pos`, and the boundary after it.
size_t NextBoundary(const std::string& text, size_t pos, char32_t* c)
{
    DecodeUtf8(text.data(), text.size(), pos, c);
    size_t next = pos + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
        ++next;
    return next;
}

} // namespace

SpanContext SentenceAround(const std::string& text, size_t begin, size_t end, size_t reach)
{
    SpanContext context;
    end = ClampToCodePoint(text, std::min(end, text.size()));
    begin = ClampToCodePoint(text, std::min(begin, end));
    // Back to the sentence's start: after the last 。！？ or line break before the span.
    size_t from = begin;
    for (size_t n = 0; from > 0; ++n) {
        size_t start = ClampToCodePoint(text, from - 1);
        char32_t c = 0;
        NextBoundary(text, start, &c);
        if (Ends(c) || Breaks(c))
            break;
        if (n == reach) {
            context.cutBefore = true;
            break;
        }
        from = start;
    }
    // A paragraph's indent (　) or the space after the last sentence is not the sentence's.
    for (char32_t c = 0; from < begin;) {
        size_t next = NextBoundary(text, from, &c);
        if (c != U' ' && c != U'\t' && c != U'\u3000')
            break;
        from = next;
    }
    // On to its end: through its 。！？ and any closing brackets after it. A span that ends a sentence itself ends it.
    size_t to = end;
    char32_t last = 0;
    if (end > begin)
        NextBoundary(text, ClampToCodePoint(text, end - 1), &last);
    bool ended = Ends(last);
    for (size_t n = 0; to < text.size();) {
        char32_t c = 0;
        size_t next = NextBoundary(text, to, &c);
        if (Breaks(c) || (ended && !Closes(c)))
            break;
        if (n == reach) {
            context.cutAfter = true;
            break;
        }
        to = next;
        ++n;
        ended = ended || Ends(c);
    }
    context.from = from;
    context.to = to;
    return context;
}

int LineAt(LineCounter& counter, const std::string& text, size_t pos)
{
    pos = std::min(pos, text.size());
    if (pos < counter.at)
        counter = LineCounter();
    // memchr rather than a byte loop: the lines of a long manuscript's list are counted on every edit.
    for (const void* nl; counter.at < pos && (nl = std::memchr(text.data() + counter.at, '\n', pos - counter.at));) {
        counter.at = static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1;
        ++counter.line;
    }
    counter.at = pos;
    return counter.line;
}
