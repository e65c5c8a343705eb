#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A long manuscript in parts that a model reads whole and answers soon: cut before a heading, else at a paragraph
// break, else at a line break, else after a sentence, and only as a last resort inside one.

struct TextPart {
    size_t begin = 0, end = 0; // byte offsets into the manuscript; the parts cover it in order, without gaps
};

// At most `maxChars` code points a part (0: never split), the parts of about equal size. Every cut falls on a code
// point's boundary, and never between a CR and its LF.
std::vector<TextPart> SplitManuscript(const std::string& text, size_t maxChars);

// Whether the line at `begin` is a heading: Markdown's "# ..." or a short 「第三章 ...」 line.
bool IsHeadingLine(const std::string& text, size_t begin);
