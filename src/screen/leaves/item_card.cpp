/*
 * Draws the pieces that cards and lists of findings are built from: tags, coloured spans, fixes, a
 * finding inside its sentence, filter chips and notes. Much of it paints straight into the
 * window's draw list, which neither moves the cursor nor logs text, so such code reserves space or
 * logs by itself where needed. BeginItemCard and EndItemCard must be paired. The ItemRun functions
 * at the end let a long list draw only the items in sight while keeping its full height.
 */
#include "item_card.h"

#include "style.h"
#include "texts.h"

#include "text/finding_context.h"
#include "text/lint.h"
#include "text/utf8.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

void DrawItemTag(const char* label, ImU32 colour)
{
    ImVec2 size = ImGui::CalcTextSize(label);
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImVec2 pad(6.0f, 1.0f);
    // The background goes in before the text, as a draw list paints in order. The mask keeps the
    // colour and replaces the alpha in the top byte.
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x + pad.x * 2, at.y + size.y + pad.y * 2),
                                              (colour & 0x00FFFFFF) | 0x50000000, 4.0f);
    ImGui::SetCursorScreenPos(ImVec2(at.x + pad.x, at.y + pad.y));
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(colour), "%s", label);
}

void DrawItemSpan(const std::string& text, ImU32 colour, bool strike)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
    if (strike) {
        ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        float row = ImGui::GetTextLineHeight();
        // One line per wrapped row, a little below its middle: with rows of 20 starting at y 100
        // the lines fall at 111, 131 and so on.
        for (float y = min.y + row * 0.55f; y < max.y; y += row)
            ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(max.x, y), colour, 1.5f);
    }
}

// Leaves a font, a window and a wrap position pushed, which EndItemCard takes off in reverse
// order. It must be called even if the card shows nothing.
void BeginItemCard(const char* id, ImVec2 pos)
{
    ImGui::PushFont(nullptr, PaneTextSize()); // at the panes' text size, as the lists
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(ImGui::GetFontSize() * 24.0f, FLT_MAX));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 22.0f);
}

bool EndItemCard()
{
    ImGui::PopTextWrapPos();
    // Asked before End, since it concerns the current window.
    bool hovered =
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem | ImGuiHoveredFlags_ChildWindows);
    ImGui::End();
    ImGui::PopFont();
    return hovered;
}

// Refers to the last item drawn, so it works for plain text that has no click of its own. It
// reports the press, not the release.
bool ItemClicked()
{
    return ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
           ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

// Frames the last item drawn, so call it directly after that item; with `scroll` it also brings
// the item to the middle of the window.
void HighlightItem(bool scroll)
{
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 4.0f, min.y - 3.0f), ImVec2(max.x + 4.0f, max.y + 3.0f),
                                        IM_COL32(250, 210, 80, 255), 4.0f, 0, 2.0f);
    if (scroll)
        ImGui::SetScrollHereY(0.5f);
}

// The shown text is struck through only when there is a fix to replace it; otherwise it is merely
// coloured.
void DrawFindingChange(const Finding& f, const std::string& shown)
{
    DrawItemSpan("「" + shown + "」", IM_COL32(240, 110, 110, 255), f.hasFix);
    if (f.hasFix)
        DrawFindingFix(f);
}

// An empty replacement means the text is to be deleted, which is said in words because an empty
// pair of brackets would not explain it.
void DrawFindingFix(const Finding& f)
{
    DrawItemSpan(f.replacement.empty() ? kDeletionText : "→ 「" + f.replacement + "」", IM_COL32(110, 220, 120, 255),
                 false);
}

namespace {

struct TextPiece {
    std::string text;
    ImU32 colour;
    bool marked; // the span: a background, struck through when `strike`
};

// Pieces of text in their colours, wrapped as TextWrapped wraps (at the wrap position, else the region's edge) and
// between any two characters, as Japanese is; a line break in them starts a row.
void DrawPieces(const std::vector<TextPiece>& pieces, bool strike)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::CalcWrapWidthForPos(start, window->DC.TextWrapPos < 0.0f ? 0.0f : window->DC.TextWrapPos);
    const float row = ImGui::GetTextLineHeight();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImFontBaked* baked = ImGui::GetFontBaked(); // its advances, as the editor measures (not a whole text per glyph)
    // The pen position runs on across pieces, so a piece starts where the last one ended, even in
    // mid-row.
    float x = 0.0f, widest = 0.0f;
    int rows = 1;
    for (const TextPiece& piece : pieces) {
        const char* text = piece.text.c_str();
        size_t from = 0; // the run of this piece on the current row
        float runX = x;
        // Draws the part of the piece gathered for the current row. It must run before x or the
        // row number changes, because both give the rectangle its place.
        auto flush = [&](size_t to) {
            if (to > from) {
                ImVec2 at(start.x + runX, start.y + row * static_cast<float>(rows - 1));
                ImVec2 end(start.x + x, at.y + row);
                if (piece.marked)
                    draw->AddRectFilled(at, end, (piece.colour & 0x00FFFFFF) | 0x30000000, 2.0f);
                draw->AddText(at, piece.colour, text + from, text + to);
                if (piece.marked && strike)
                    draw->AddLine(ImVec2(at.x, at.y + row * 0.55f), ImVec2(end.x, at.y + row * 0.55f), piece.colour, 1.5f);
            }
            widest = std::max(widest, x);
        };
        for (size_t at = 0; at < piece.text.size();) {
            char32_t c = 0;
            size_t next = at + static_cast<size_t>(DecodeUtf8(text, piece.text.size(), at, &c));
            if (c == U'\n' || c == U'\r') {
                flush(at);
                // "\r\n" counts as one break: the '\r' is dropped and the '\n' starts the row. A
                // '\r' alone starts one too.
                if (c == U'\n' || next >= piece.text.size() || text[next] != '\n')
                    ++rows, x = 0.0f;
                from = at = next;
                runX = x;
                continue;
            }
            // ImWchar may have only 16 bits, so a code point above 0xFFFF is measured through its
            // UTF-8 bytes.
            float advance = c <= 0xFFFF ? baked->GetCharAdvance(static_cast<ImWchar>(c))
                                        : ImGui::CalcTextSize(text + at, text + next).x;
            // Wraps only when something already stands on the row; a glyph wider than the whole
            // width would otherwise leave an empty row before it.
            if (x > 0.0f && x + advance > width) {
                flush(at);
                ++rows, x = 0.0f;
                from = at;
                runX = 0.0f;
            }
            x += advance;
            at = next;
        }
        flush(piece.text.size());
    }
    // Makes the painted text an item of its true size, so that later content goes below it and
    // item queries such as ItemClicked and HighlightItem work on it.
    ImGui::Dummy(ImVec2(std::max(widest, 1.0f), row * static_cast<float>(rows)));
    std::string all; // drawn in pieces, logged (copied, read by tests) as the one text it is
    for (const TextPiece& piece : pieces)
        all += piece.text;
    ImGui::LogRenderedText(&start, all.c_str(), all.c_str() + all.size());
}

} // namespace

void DrawFindingInText(const Finding& f, const std::string& text, const std::string& shown)
{
    // The offsets hold only while the text still has the expected words there. After an edit the
    // finding is shown without its sentence. The range checks come first, since compare throws on
    // a start past the end.
    if (!f.placed || f.end > text.size() || f.begin > f.end ||
        text.compare(f.begin, f.end - f.begin, f.expected) != 0) {
        DrawFindingChange(f, shown);
        return;
    }
    const ImU32 colour = IM_COL32(240, 110, 110, 255), plain = ImGui::GetColorU32(ImGuiCol_Text);
    SpanContext context = SentenceAround(text, f.begin, f.end);
    // A long span (a whole long sentence) is cut short, and then nothing follows it.
    size_t spanEnd = ClampToCodePoint(text, std::min(f.end, f.begin + 120));
    bool spanCut = spanEnd < f.end;
    std::vector<TextPiece> pieces;
    pieces.push_back({"「" + std::string(context.cutBefore ? "…" : "") + text.substr(context.from, f.begin - context.from),
                      plain, false});
    pieces.push_back({text.substr(f.begin, spanEnd - f.begin) + (spanCut ? "…" : ""), colour, true});
    pieces.push_back({(spanCut ? std::string() : text.substr(f.end, context.to - f.end)) +
                          (context.cutAfter && !spanCut ? "…" : "") + "」",
                      plain, false});
    DrawPieces(pieces, f.hasFix);
    if (f.hasFix)
        DrawFindingFix(f);
}

// Continues the current row, so something must have been drawn before the first chip. An `off`
// chip has a fainter background and disabled text; the caller flips the state when true is
// returned.
bool DrawFilterChip(const std::string& label, int count, const std::string& id, ImU32 colour, bool off)
{
    std::string text = label + " " + std::to_string(count) + "##chip." + id;
    // Measured without the part after "##", which is not shown.
    float width = ImGui::CalcTextSize(text.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width)
        ImGui::NewLine(); // chips wrap onto the next rows
    ImGui::PushStyleColor(ImGuiCol_Button, (colour & 0x00FFFFFF) | (off ? 0x18000000 : 0x60000000));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(off ? ImGuiCol_TextDisabled : ImGuiCol_Text));
    bool clicked = ImGui::SmallButton(text.c_str());
    ImGui::PopStyleColor(2);
    return clicked;
}

// Painted at the right end of the current row without moving the cursor, so the next item shares
// that row. It is logged by hand to be part of copied text.
void DrawLineHeading(int line)
{
    char label[32];
    std::snprintf(label, sizeof label, kLineHeadingFormat, line);
    ImVec2 at = ImGui::GetCursorScreenPos();
    at.x += ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label).x;
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), label);
    ImGui::LogRenderedText(&at, label);
}

// Gives the count of applied findings, followed under a heading by those left out with their
// reasons; without any such left, the count stands alone. The indexes in the plan refer to
// `findings`, so both must belong together.
std::string AppliedNote(const std::vector<Finding>& findings, const ApplyPlan& plan)
{
    char count[64];
    std::snprintf(count, sizeof count, kAppliedCountFormat, static_cast<int>(plan.applied.size()));
    std::string note = count;
    std::string left;
    for (const auto& [i, why] : plan.skipped)
        if (why != kFindingAppliedText && why != kFindingIgnoredText) // the writer's own doing: no news
            left += "\n・「" + findings[i].original + "」: " + why;
    return left.empty() ? note : note + "\n" + kNotAppliedHeading + left;
}

// For an unknown rule the argument itself comes back, so the result may live no longer than `id`.
const char* LintRuleName(const char* id)
{
    int rule = FindLintRule(id);
    return rule >= 0 ? LintRules()[rule].name : id;
}

void DrawOtherFindings(const Finding& lead, const std::vector<Finding>& others)
{
    for (const Finding& other : others) {
        // A fix equal to the lead's is not repeated; the message below is shown in either case.
        if (other.hasFix && (!lead.hasFix || other.replacement != lead.replacement))
            DrawFindingFix(other);
        ImGui::TextWrapped("%s: %s", LintRuleName(other.rule.c_str()), other.message.c_str());
    }
}

void DrawErrorLine(const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 140, 100, 255));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// Starts a run at the cursor. For each item call SkipItem; if it returns false, call PlaceSkipped,
// draw the item and call ItemDrawn. A last PlaceSkipped after the loop gives the list its full
// height.
ItemRun BeginItemRun()
{
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    return {ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.y, clip.Min.y, clip.Max.y,
            ImGui::GetCursorScreenPos().y};
}

bool SkipItem(ItemRun& run, float height, bool wanted)
{
    // Where the item would start: the end of the last drawn one plus everything skipped since.
    // `wanted` has it drawn even out of sight.
    float y = run.cursor + run.gap;
    if (wanted || (y + height >= run.clipTop && y <= run.clipBottom))
        return false;
    run.gap += height + run.spacing;
    return true;
}

void PlaceSkipped(ItemRun& run)
{
    // One Dummy stands for all items skipped in a row. ImGui adds a spacing after it, so one is
    // taken off: heights 40 and 60 with spacing 8 make a gap of 116, a Dummy of 108 and a cursor
    // moved by 116.
    if (run.gap > 0.0f)
        ImGui::Dummy(ImVec2(run.width, run.gap - run.spacing));
    run.gap = 0.0f;
}

// `top` is GetCursorPosY from just before the item was drawn. The result is its height without
// spacing, as SkipItem expects it: from 100 to 148 with spacing 8 gives 40.
float ItemDrawn(ItemRun& run, float top)
{
    run.cursor = ImGui::GetCursorScreenPos().y;
    return ImGui::GetCursorPosY() - top - run.spacing;
}
