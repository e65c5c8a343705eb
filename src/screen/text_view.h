#pragma once
#include "text/document.h"
#include "text/layout.h"

#include <imgui.h>

#include <string>
#include <vector>

// A wrapped text view and editor for Japanese text, drawn with Dear ImGui: rows from text/layout, editing through
// text/document, styled ranges, selection and copy. One call per frame, like Dear ImGui's own widgets.

enum TextViewFlags_ {
    TextViewFlags_None = 0,
    TextViewFlags_ReadOnly = 1 << 0, // selection and copy only
};

// A styled range of the text. Colours of 0 leave that part unstyled.
struct TextMark {
    size_t begin = 0, end = 0; // bytes
    ImU32 text = 0;            // text colour
    ImU32 background = 0;
    ImU32 underline = 0;
    bool dotted = false;       // a dotted underline
    bool strike = false;       // a line through the text, in the text colour
    int id = 0;
};

struct TextViewResult {
    bool edited = false;        // the text changed by the user this frame
    bool submit = false;        // Ctrl+Enter
    int hoveredMark = -1;       // id of the mark under the mouse, or -1
    ImVec2 hoveredMarkPos;      // screen position under the hovered mark (for a tooltip)
    int clickedMark = -1;       // id of the mark clicked this frame, or -1
};

// A change of the text, and doc.version before and after it.
struct TextRecord {
    unsigned before, after;
    TextChange change;
};

struct TextViewState {
    Document doc;
    TextLayout layout;
    bool started = false;
    const void* font = nullptr;   // the baked font the layout was made with
    bool indentsChanged = false;
    float preferredX = -1.0f;     // where up and down keep the caret
    bool upstream = false;        // the caret sits at the end of a wrapped row, not at the start of the next
    bool scrollToCaret = false;
    bool centreCaret = false;     // with scrollToCaret: put the caret's row in the middle of the view
    bool dragging = false;
    float caretAnim = 0.0f;       // the caret shows from 0 for 0.8 s of every 1.2 s
    std::string wholeCopy;        // copied in place of the shown text when all of it is selected (empty: the shown text)
    std::vector<TextRecord> changesMade; // the latest changes of the text, oldest first (see TextViewChangesSince)
};

// Draws and runs the view on `text` (edited in place unless read-only). The text may change elsewhere between
// frames: the view follows, and for an editable view that change is one undo step.
TextViewResult TextView(const char* id, TextViewState& state, std::string& text, ImVec2 size,
                        const std::vector<TextMark>& marks, int flags);

// Takes a change of `text` made elsewhere now rather than when the view is next drawn (for what is drawn above it,
// such as a count of its characters).
void TextViewSync(TextViewState& state, const std::string& text, int flags);

// What changed since doc.version was `since`, as one stretch: [begin, oldEnd) of the text then is
// [begin, newEnd) now. For readers that follow the text without keeping a copy of it. False when nothing changed, or
// (`lost` set) when the record no longer reaches back that far: the whole text is then to be taken as new.
bool TextViewChangesSince(const TextViewState& state, unsigned since, TextChange& change, bool& lost);

// Selects text[begin, end) and scrolls it to the middle of the view on the next frame.
void TextViewSelect(TextViewState& state, size_t begin, size_t end);

// Applies one or many replacements to `text` as one undo step. False, and nothing changed, when a range no longer
// fits the text.
bool TextViewReplace(TextViewState& state, std::string& text, const std::vector<TextEdit>& edits);

// Continuation rows of the paragraph holding each `begin` start `indent` pixels in (list items of the advice).
void TextViewSetIndents(TextViewState& state, const std::vector<HangingIndent>& indents);

// The input method's composition, from the platform layer (SDL's text-editing events): shown at the caret of the
// editor being typed in, underlined, until it is committed or cleared. `cursor` and `selectionLength` count code
// points.
void SetTextComposition(const char* utf8, int cursor, int selectionLength);

// Seconds until the editor's caret turns on or off; negative when no caret blinks.
double TextViewSecondsUntilCaretBlinks();
