#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The advice arrives as Markdown. RenderMarkdown turns it into the text the advice view shows, with styled ranges
// over it: no marks left over, lists with their markers, tables as rows of cells, HTML kept as literal text.

enum class MarkdownStyle { Heading, Strong, Emphasis, Code, Link, Rule, ListMarker, Quote, Strike };

// Byte offsets into RenderedMarkdown::text. Spans may nest (a link inside a heading); they are ordered by begin,
// an outer span before the spans inside it. level: the heading's level (1-6), the list's or quote's depth (1 = top).
struct MarkdownSpan { size_t begin, end; MarkdownStyle style; int level = 0; };

// Continuation rows of the paragraph starting at lineBegin align under the byte textBegin (after a list marker or
// a quote's bar). Both offsets lie on the same line of text.
struct MarkdownIndent { size_t lineBegin; size_t textBegin; };

struct RenderedMarkdown {
    std::string text;
    std::vector<MarkdownSpan> spans;
    std::vector<MarkdownIndent> indents; // in the order of their lines
};

// Any input is accepted, a half-written one too (an unclosed fence, a lone "**"); bytes that are not UTF-8 are
// passed through as they are. Should the parser fail, the Markdown itself is returned as plain text.
RenderedMarkdown RenderMarkdown(const std::string& markdown);
