/*
 * Converts advice Markdown into the display text, marks, indents and scaled ranges that the view
 * draws. RenderMarkdown does the parsing; here its spans become colours and flags, and its indents
 * become pixel widths. Those widths are measured with the current ImGui font, so rendering needs
 * an active ImGui frame and its indents hold only for that font size.
 */
#include "advice_markdown.h"

#include "text/markdown.h"

#include <imgui.h>

// Gives 0 for a value outside the listed styles, which DrawCellRow takes as no colour of its own.
static ImU32 StyleColour(MarkdownStyle style)
{
    switch (style) {
    case MarkdownStyle::Heading: return IM_COL32(110, 170, 255, 255); // the accent of the buttons
    case MarkdownStyle::Strong: return IM_COL32(255, 255, 255, 255);
    case MarkdownStyle::Emphasis: return IM_COL32(235, 225, 190, 255);
    case MarkdownStyle::Code: return IM_COL32(150, 220, 160, 255);
    case MarkdownStyle::Link: return IM_COL32(140, 190, 255, 255);
    case MarkdownStyle::Rule: return IM_COL32(120, 120, 135, 255);
    case MarkdownStyle::ListMarker: return IM_COL32(110, 170, 255, 255);
    case MarkdownStyle::Quote: return IM_COL32(170, 170, 185, 255);
    case MarkdownStyle::Strike: return IM_COL32(150, 150, 160, 255);
    }
    return 0;
}

AdviceDisplay RenderAdviceMarkdown(const std::string& advice)
{
    RenderedMarkdown rendered = RenderMarkdown(advice);
    AdviceDisplay display;
    for (const MarkdownSpan& span : rendered.spans) {
        TextMark mark;
        mark.begin = span.begin;
        mark.end = span.end;
        mark.text = StyleColour(span.style);
        mark.strike = span.style == MarkdownStyle::Strike;
        mark.underline = span.style == MarkdownStyle::Link ? StyleColour(span.style) : 0;
        mark.background = span.style == MarkdownStyle::Code ? IM_COL32(255, 255, 255, 18) : 0;
        mark.bold = span.style == MarkdownStyle::Strong || span.style == MarkdownStyle::Heading;
        mark.rule = span.style == MarkdownStyle::Rule;
        display.marks.push_back(mark);
        // Headings larger by level, as far as a row's height allows.
        static const float kHeadingScale[] = {1.3f, 1.2f, 1.1f};
        // The level check also keeps the array index in range: level 2 reads entry 1, 1.2. Deeper
        // headings keep the normal size but are still bold and coloured.
        if (span.style == MarkdownStyle::Heading && span.level >= 1 && span.level <= 3)
            display.scaled.push_back({span.begin, span.end, kHeadingScale[span.level - 1]});
    }
    // Continuation rows start under the item's text: as far in as the marker is wide in the current font.
    for (const MarkdownIndent& indent : rendered.indents) {
        const char* line = rendered.text.data();
        float x = ImGui::CalcTextSize(line + indent.lineBegin, line + indent.textBegin).x;
        display.indents.push_back({indent.lineBegin, x});
    }
    // Moved out only now, because the loops above still read from `rendered`.
    display.tables = std::move(rendered.tables);
    display.text = std::move(rendered.text);
    return display;
}
