#pragma once
#include <imgui.h>

#include "text/findings.h"

#include <string>
#include <vector>

// Pieces both lists of findings draw with: the AI suggestions and the local checks.

// A small coloured label (a suggestion's category, a local check's rule).
void DrawItemTag(const char* label, ImU32 colour);

// Text in a colour, wrapped, struck through when `strike` (each row it wraps onto).
void DrawItemSpan(const std::string& text, ImU32 colour, bool strike);

// The last item (a group) clicked, even while the editor holds the keyboard as the active item.
bool ItemClicked();

// The card over the manuscript at `pos` for the mark under the mouse. Draw the item between the two calls;
// EndItemCard says whether the mouse is over the card (so it stays open while the mouse moves onto it).
void BeginItemCard(const char* id, ImVec2 pos);
bool EndItemCard();

// 「shown」 struck through, then → 「its replacement」 (or （削除）) when it has a fix.
void DrawFindingChange(const Finding& f, const std::string& shown);
// → 「its replacement」 (or （削除）).
void DrawFindingFix(const Finding& f);
// The sentence around the finding in `text` with its span in the highlight colour (struck through when it has a
// fix), then its fix; where the text at its anchor is no longer what it flagged, DrawFindingChange of `shown`.
void DrawFindingInText(const Finding& f, const std::string& text, const std::string& shown);

// Outlines the last item (a group) as the one a jump went to; with `scroll`, brings it to the middle of the list.
void HighlightItem(bool scroll);

// After applying: how many went in, and each one left with its reason (empty when nothing was asked).
std::string AppliedNote(const std::vector<Finding>& findings, const ApplyPlan& plan);

// A local rule's name for its id (the id itself for one not in the table).
const char* LintRuleName(const char* id);

// Under an item: the other findings at its span, each with its rule, its message and its fix when it differs.
void DrawOtherFindings(const Finding& lead, const std::vector<Finding>& others);

// A long list's items out of view are passed over by arithmetic alone: each takes the height it had when last drawn,
// and a run of them is one gap.
struct ItemRun {
    float width, spacing, clipTop, clipBottom;
    float cursor; // where the next item drawn begins, before the gap
    float gap = 0.0f; // of the items skipped since the last one drawn, each with its spacing
};
ItemRun BeginItemRun();
// True, and the item counted in the gap, when an item of `height` would lie out of view (and is not `wanted` there).
bool SkipItem(ItemRun& run, float height, bool wanted);
// Before an item is drawn, and after the last: the room of the run skipped.
void PlaceSkipped(ItemRun& run);
// After an item is drawn from `top` (its GetCursorPosY before it): its height, for the next frame.
float ItemDrawn(ItemRun& run, float top);

// A line in the error colour, wrapped (a dictionary that cannot be read).
void DrawErrorLine(const std::string& text);

// A filter chip 「label count」 that wraps onto the next row when the row is full; dim while `off`. True when clicked.
bool DrawFilterChip(const std::string& label, int count, const std::string& id, ImU32 colour, bool off);

// 「N 行目」 at the right of the row about to be drawn (the list keeps its rows).
void DrawLineHeading(int line);
