#pragma once
#include "text/document.h"
#include "text/layout.h"

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

// A wrapped text view and editor for Japanese text, drawn with Dear ImGui: rows from text/layout, editing through
// text/document, styled ranges, selection and copy. One call per frame, like Dear ImGui's own widgets. Its text is
// drawn at the panes' text size (PaneTextSize).

enum TextViewFlags_ {
    TextViewFlags_None = 0,
    TextViewFlags_ReadOnly = 1 << 0, // selection and copy only
    // The caller's text changes only through this view, TextViewSync and TextViewReplace/Undo (or in its size): a
    // change elsewhere is looked for by its size alone, never by comparing the whole text.
    TextViewFlags_OwnText = 1 << 1,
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
    bool bold = false;         // in the bold face (TextViewSetBoldFont), else drawn twice a pixel apart
    bool rule = false;         // a line across the view in place of the text (a thematic break)
};

// Text drawn larger than the rest (headings): the rows of the paragraphs holding text[begin, end).
struct ScaledText {
    size_t begin, end;
    float scale;
};

struct TextViewResult {
    bool edited = false;        // the text changed by the user this frame
    bool submit = false;        // Ctrl+Enter
    int hoveredMark = -1;       // id of the mark under the mouse, or -1
    ImVec2 hoveredMarkPos;      // screen position under the hovered mark (for a tooltip)
    int clickedMark = -1;       // id of the mark clicked this frame, or -1
};

struct TextViewState {
    Document doc;
    TextLayout layout;
    bool started = false;
    const void* font = nullptr;   // the baked font the layout was made with
    float lineHeight = 0.0f;      // of the rows as last drawn
    bool indentsChanged = false;
    float preferredX = -1.0f;     // where up and down keep the caret
    bool upstream = false;        // the caret sits at the end of a wrapped row, not at the start of the next
    bool scrollToCaret = false;
    bool centreCaret = false;     // scroll the caret's row to the middle of the view, not just into it
    bool focus = false;           // take the keyboard on the next frame
    bool dragging = false;
    float caretAnim = 0.0f;       // the caret shows from 0 for 0.8 s of every 1.2 s
    std::vector<ScaledText> scaled; // ordered by begin; a read-only view's
    std::string wholeCopy;        // copied in place of the shown text when all of it is selected (empty: the shown text)
    // A read-only view's own: what copying text[begin, end) gives (unset: that text), and what it draws over the rows
    // in sight (`origin`: the first row's top left, scrolled). The advice's tables, as their Markdown and as grids.
    std::function<std::string(size_t begin, size_t end)> copyAs;
    std::function<void(ImDrawList* draw, ImVec2 origin)> drawOver;
    unsigned followed = 0;        // the doc.version the layout and the caller's string were last brought to
};

// Draws and runs the view on `text` (edited in place unless read-only). The text may change elsewhere between
// frames: the view follows, and for an editable view that change is one undo step. `moreMarks` are drawn after
// `marks` as if they followed them in one list (the find bar's matches), so neither is copied into the other.
TextViewResult TextView(const char* id, TextViewState& state, std::string& text, ImVec2 size,
                        const std::vector<TextMark>& marks, int flags, const std::vector<TextMark>* moreMarks = nullptr);

// Takes a change of `text` made elsewhere now rather than when the view is next drawn (for what is drawn above it,
// such as a count of its characters).
void TextViewSync(TextViewState& state, const std::string& text, int flags);

// What changed since doc.version was `since` (ChangesSince on the document's record), for readers that follow the
// text without keeping a copy of it.
bool TextViewChangesSince(const TextViewState& state, unsigned since, TextChange& change, bool& lost);

// Selects text[begin, end) and scrolls it to the middle of the view on the next frame (without `centre`, only
// into it).
void TextViewSelect(TextViewState& state, size_t begin, size_t end, bool centre = true);

// Undo or redo of the editor's last step, for keys pressed outside it (the find bar's).
bool TextViewUndo(TextViewState& state, std::string& text, bool redo);

// Applies one or many replacements to `text` as one undo step. False, and nothing changed, when a range no longer
// fits the text.
bool TextViewReplace(TextViewState& state, std::string& text, const std::vector<TextEdit>& edits);

// Continuation rows of the paragraph holding each `begin` start `indent` pixels in (list items of the advice).
void TextViewSetIndents(TextViewState& state, const std::vector<HangingIndent>& indents);

// Headings and the like, larger (ordered by begin). Rows keep their height: a scale up to about 1.3 fits in it.
void TextViewSetScaled(TextViewState& state, const std::vector<ScaledText>& scaled);

// The bold face for marks that ask for it (none: bold is drawn twice, a pixel apart).
void TextViewSetBoldFont(ImFont* font);

// The input method's composition, from the platform layer (SDL's text-editing events): shown at the caret of the
// editor being typed in, underlined, until it is committed or cleared. `cursor` and `selectionLength` count code
// points.
void SetTextComposition(const char* utf8, int cursor, int selectionLength);

// Seconds until the editor's caret turns on or off; negative when no caret blinks.
double TextViewSecondsUntilCaretBlinks();
