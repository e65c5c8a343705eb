/*
 * Draws and edits a document in a scrolling child window, wrapped into rows of equal height. Each
 * frame TextView first takes over changes made to the caller's string, lays the rows out where
 * needed, handles mouse and keys, then carries the frame's edits into the rows and the caller's
 * string before it scrolls and draws. The document holds the text, caret and selection;
 * FollowChanges replays its changes since the version last followed, so the steps must keep this
 * order. The glyph advances shared by the views belong to one font at a time, so UseFont has to
 * run before rows are laid out or measured.
 */
#include "text_view.h"

#include "style.h"

#include "text/line_breaks.h"
#include "text/utf8.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

// What every text view shares: the input method's composition (one keyboard), the caret that blinks (one active
// editor), the glyph advances cached per baked font (looked up per code point, never per glyph per frame), the bold
// face, and scratch lists reused from frame to frame.
static struct {
    // UTF-8, empty while nothing is being composed; a non-empty one is drawn in place of the caret
    // of the active editor.
    std::string composition; // the input method's text not yet committed
    // Both are compared with a count of code points in DrawComposition, not with byte offsets.
    int compositionCursor = 0, compositionSelection = 0;
    float blinkingCaretAnim = -1.0f; // the caret of the editor active in the last frame, -1: none
    // The frame in which that caret was drawn. Nothing resets the caret when its editor goes
    // inactive, so this number is what tells a live one from a stale one.
    int blinkingCaretFrame = -1;
    ImFontBaked* advanceFont = nullptr;
    ImGuiContext* advanceContext = nullptr; // a new context may reuse a freed font's address
    // Indexed directly by code point below 0x10000; a negative entry is one not measured yet.
    std::vector<float> bmpAdvances;
    std::unordered_map<char32_t, float> otherAdvances;
    ImFont* boldFont = nullptr;
    // The context the bold face was set in. DrawRow uses the face in that context alone, as a font
    // does not outlive the context it was made for.
    ImGuiContext* boldContext = nullptr;
    // Cleared before each use, so they carry no marks between rows or views, just their allocated
    // memory.
    std::vector<TextMark> dotted, inView, onRow;
} g_views;

// Characters the font draws nothing for: line ends, other controls, variation selectors, the zero-width joiner.
static bool IsInvisible(char32_t c)
{
    // The tab is let through, so it keeps its advance and is drawn with its run, while CR and LF
    // take no room.
    return (c < 0x20 && c != '\t') || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The unscaled width of a character in the font last given to UseFont. Before the first UseFont
// the table is empty and the lookup below would read out of bounds.
static float Advance(char32_t c)
{
    if (IsInvisible(c))
        return 0.0f;
    if (c < 0x10000) {
        float& cached = g_views.bmpAdvances[c];
        // Measured on first use, so a long text costs one font lookup for each distinct character.
        if (cached < 0.0f)
            cached = g_views.advanceFont->GetCharAdvance(static_cast<ImWchar>(c));
        return cached;
    }
    // Characters from 0x10000 up go in a map, since a flat table for them would be mostly empty.
    auto it = g_views.otherAdvances.find(c);
    if (it == g_views.otherAdvances.end())
        it = g_views.otherAdvances.emplace(c, g_views.advanceFont->GetCharAdvance(static_cast<ImWchar>(c))).first;
    return it->second;
}

// Makes `baked` the font that Advance measures with. Views drawn at different sizes take turns
// here, and each switch drops the cached widths, because a width holds for one baked size.
static void UseFont(ImFontBaked* baked)
{
    if (g_views.advanceFont == baked && g_views.advanceContext == ImGui::GetCurrentContext())
        return;
    g_views.advanceFont = baked;
    g_views.advanceContext = ImGui::GetCurrentContext();
    // -1 marks each entry as unmeasured; 0 would not do, as it is a valid width.
    g_views.bmpAdvances.assign(0x10000, -1.0f);
    g_views.otherAdvances.clear();
}


void TextViewSetBoldFont(ImFont* font)
{
    // With a null font, or in another context, bold text is drawn as the regular face twice.
    g_views.boldFont = font;
    g_views.boldContext = ImGui::GetCurrentContext();
}

// --- positions in rows (`scale`: of the row's paragraph, see ScaledText) ------------------------------------------
static float XInRow(const std::string& text, const RowSpan& row, size_t pos, float scale = 1.0f)
{
    // Sums unscaled advances and scales the sum once; row.x is already in pixels and is left as it
    // is. A position past the row's end gives the x of its end.
    float x = 0.0f;
    for (size_t p = row.begin; p < pos && p < row.end;) {
        char32_t c;
        p += DecodeUtf8(text.data(), text.size(), p, &c);
        x += Advance(c);
    }
    return row.x + x * scale;
}

// The scale of the larger text a row begins in, or 1. The binary search needs state.scaled sorted
// by begin, without overlaps.
static float RowScale(const TextViewState& state, const RowSpan& row)
{
    const std::vector<ScaledText>& scaled = state.scaled;
    // Finds the first range that begins after the row, so the one before it is the only candidate.
    // With a range 0 to 10, a row at 4 is inside it, while a row at 10 is not, since the end is
    // exclusive.
    auto it = std::upper_bound(scaled.begin(), scaled.end(), row.begin,
                               [](size_t pos, const ScaledText& t) { return pos < t.begin; });
    return it != scaled.begin() && row.begin < (it - 1)->end ? (it - 1)->scale : 1.0f;
}

// The end of a row where a caret may stand: before the CR of a CRLF.
static size_t RowCaretEnd(const std::string& text, const RowSpan& row)
{
    // For "ab\r\n" the row is 0 to 3, with the CR in it and the LF outside, and the caret stops at
    // 2. A wrapped row has no line break at its end, so it needs no such check.
    if (row.lastOfParagraph && row.end > row.begin && text[row.end - 1] == '\r')
        return row.end - 1;
    return row.end;
}

// The caret stop in `row` nearest to x; `upstream` tells whether it is the end of a wrapped row. With `under`, the
// stop before the character under x instead.
static size_t PositionInRow(const std::string& text, const RowSpan& row, float x, bool* upstream, bool under = false,
                            float scale = 1.0f)
{
    // Walks the caret stops, adding up widths. With two characters 20 pixels wide, x = 9 gives the
    // first stop and x = 10 the second, as the border is the middle of a character; with `under`
    // the first character holds up to 20.
    float at = row.x;
    size_t end = RowCaretEnd(text, row);
    for (size_t p = row.begin; p < end;) {
        // A caret stop may cover several code points; cutting it at `end` keeps the result out of
        // the CR.
        size_t next = std::min(NextCaretStop(text, p), end);
        // A throwaway row that starts at x 0 makes XInRow return just the width of this one stop.
        float w = XInRow(text, {p, next, 0.0f, false}, next, scale);
        if (x < at + (under ? w : w * 0.5f)) {
            *upstream = false;
            return p;
        }
        at += w;
        p = next;
    }
    *upstream = !row.lastOfParagraph && end > row.begin;
    return end;
}

// Where a paragraph wraps, one position is both the end of a row and the start of the next;
// `upstream` picks the earlier row.
static int CaretRow(const TextViewState& state)
{
    return RowOfPosition(state.layout, state.doc.caret, state.upstream);
}

// --- keeping the layout and the caller's string in step with the document ----------------------------------------
static void FollowChanges(TextViewState& state, std::string* text)
{
    // Applies what the document went through since state.followed to the caller's string and the
    // rows. A null `text` leaves the caller's string alone, either because the change came from it
    // or because the view is read-only.
    TextChange merged;
    bool lost = false;
    bool changed = ChangesSince(state.doc, state.followed, merged, lost);
    state.followed = state.doc.version;
    if (lost) { // (not while the view is drawn every frame) the whole text, laid out anew
        if (text)
            *text = state.doc.text;
        // A null font differs from the font in use, so the next TextView lays out the whole text.
        state.font = nullptr;
        return;
    }
    if (!changed)
        return;
    // Replaces just the changed bytes. This is right only while the caller's string equals the
    // document as it was at the version followed before, which Sync sees to at the start of a
    // frame.
    if (text)
        text->replace(merged.begin, merged.oldEnd - merged.begin, state.doc.text, merged.begin,
                      merged.newEnd - merged.begin);
    if (!state.scaled.empty())
        state.indentsChanged = true; // rows of larger text are laid out with the whole text
    // Glyph advances of another context's font are gone: such a layout is made again when the view is next drawn.
    if (g_views.advanceContext != ImGui::GetCurrentContext())
        state.font = nullptr;
    else if (state.layout.width >= 0.0f && !state.indentsChanged)
        LayoutEdit(state.layout, state.doc.text, merged.begin, merged.oldEnd, merged.newEnd, Advance);
}

// Leaves state.followed as it is, so a caller can keep its own `since` and read the changes at its
// own pace without disturbing the view.
bool TextViewChangesSince(const TextViewState& state, unsigned since, TextChange& change, bool& lost)
{
    return ChangesSince(state.doc, since, change, lost);
}

// Takes a change of the caller's string made elsewhere.
static void Sync(TextViewState& state, const std::string& text, bool undoable, bool sizeOnly = false)
{
    // The first call loads the text instead of treating it as a change. A width of -1 says that no
    // rows exist yet: it makes FollowChanges skip the edit of the rows and TextView lay them out.
    if (!state.started) {
        ResetDocument(state.doc, text);
        state.followed = 0; // versions count from 0 again
        state.started = true;
        state.layout.width = -1.0f;
    } else if (text.size() != state.doc.text.size() || (!sizeOnly && text != state.doc.text)) {
        // With `sizeOnly` the texts are compared by length alone, which saves reading a long text
        // each frame but misses an outside change that keeps the length.
        TakeOutsideText(state.doc, text, undoable);
        FollowChanges(state, nullptr);
    }
}

// For a caller that needs the document up to date before the view is drawn. TextViewFlags_OwnText
// is the caller's word that a change of equal length does not happen elsewhere.
void TextViewSync(TextViewState& state, const std::string& text, int flags)
{
    Sync(state, text, (flags & TextViewFlags_ReadOnly) == 0, (flags & TextViewFlags_OwnText) != 0);
}

// Selects now and scrolls at the next draw, once the rows are laid out. It does not sync, so the
// positions refer to the document's current text; call TextViewSync first if the string has
// changed.
void TextViewSelect(TextViewState& state, size_t begin, size_t end, bool centre)
{
    SelectRange(state.doc, begin, end);
    state.upstream = false;
    state.scrollToCaret = true;
    state.centreCaret = centre;
}

// Undoes, or redoes with `redo`, from outside the key handling. Returns false, with no scrolling,
// when there is no step to take.
bool TextViewUndo(TextViewState& state, std::string& text, bool redo)
{
    // Takes outside changes first, so that the step is applied to the text the caller holds, and
    // the merged change then fits `text`.
    Sync(state, text, true);
    if (!(redo ? Redo(state.doc) : Undo(state.doc)))
        return false;
    FollowChanges(state, &text);
    state.upstream = false;
    state.scrollToCaret = true;
    return true;
}

// Applies a set of replacements to the document and copies the outcome into `text`. The edits'
// positions refer to `text` as passed in, which is why it is synced before they are applied.
bool TextViewReplace(TextViewState& state, std::string& text, const std::vector<TextEdit>& edits)
{
    Sync(state, text, true);
    // A replacement from elsewhere (a suggestion, the find bar) takes the editor's line break.
    bool foreignBreaks = std::any_of(edits.begin(), edits.end(), [](const TextEdit& e) {
        return e.replacement.find('\r') != std::string::npos;
    });
    // The list is copied only when a replacement holds a CR; otherwise the caller's edits are used
    // directly.
    std::vector<TextEdit> normalized;
    if (foreignBreaks) {
        normalized = edits;
        for (TextEdit& edit : normalized)
            edit.replacement = NormalizeLineBreaks(edit.replacement);
    }
    if (!ReplaceRanges(state.doc, foreignBreaks ? normalized : edits))
        return false;
    FollowChanges(state, &text);
    state.scrollToCaret = true;
    return true;
}

// May be called every frame: an equal list returns early, and only a different one makes TextView
// lay out all rows again.
void TextViewSetIndents(TextViewState& state, const std::vector<HangingIndent>& indents)
{
    auto same = [](const HangingIndent& a, const HangingIndent& b) { return a.begin == b.begin && a.indent == b.indent; };
    if (indents.size() == state.layout.indents.size() &&
        std::equal(indents.begin(), indents.end(), state.layout.indents.begin(), same))
        return;
    state.layout.indents = indents;
    state.indentsChanged = true;
}

// Works as TextViewSetIndents does, for paragraphs drawn larger. RowScale searches the list by
// position, so it must come sorted by begin.
void TextViewSetScaled(TextViewState& state, const std::vector<ScaledText>& scaled)
{
    auto same = [](const ScaledText& a, const ScaledText& b) {
        return a.begin == b.begin && a.end == b.end && a.scale == b.scale;
    };
    if (scaled.size() == state.scaled.size() && std::equal(scaled.begin(), scaled.end(), state.scaled.begin(), same))
        return;
    state.scaled = scaled;
    state.indentsChanged = true;
}

// The rows of paragraphs with larger text, broken again for their scale.
static void LayoutScaled(TextViewState& state)
{
    // Runs after LayoutText, which broke each paragraph at the normal size. Breaking some again
    // changes their number of rows, so each firstRow is counted anew: if paragraphs of 2 and 3
    // rows become 4 and 3, the second moves from row 2 to row 4 and the total to 7.
    TextLayout& layout = state.layout;
    int row = 0;
    for (LayoutParagraph& para : layout.paragraphs) {
        para.firstRow = row;
        // The scale is looked up by the paragraph's beginning, so one scale holds for all of its
        // rows.
        float scale = RowScale(state, {para.begin, para.end, 0.0f, true});
        if (scale != 1.0f)
            para.rows = BreakParagraph(state.doc.text, para.begin, para.end, layout.width, para.indent,
                                       [scale](char32_t c) { return Advance(c) * scale; });
        row += static_cast<int>(para.rows.size());
    }
    layout.rowCount = row;
}

// Replaces the whole composition each time; a null or empty string ends it, and the plain caret
// comes back.
void SetTextComposition(const char* utf8, int cursor, int selectionLength)
{
    g_views.composition = utf8 ? utf8 : "";
    g_views.compositionCursor = cursor;
    g_views.compositionSelection = selectionLength;
}

// Lets the main loop sleep until the caret has to change. Returns -1 when there is no blinking
// caret to wait for.
double TextViewSecondsUntilCaretBlinks()
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    // A frame count ahead of the context's is a caret of a context that is gone.
    if (!g || g_views.blinkingCaretAnim < 0.0f || g_views.blinkingCaretFrame < g->FrameCount - 1 ||
        g_views.blinkingCaretFrame > g->FrameCount || !g->IO.ConfigInputTextCursorBlink)
        return -1.0;
    double anim = g_views.blinkingCaretAnim;
    if (anim < 0.0)
        return -anim;
    // The caret shows for the first 0.8 seconds of each 1.2 and is hidden for the rest. At 0.5 the
    // next change is 0.3 seconds away, at 1.0 it is 0.2; TextView draws by the same two numbers,
    // so change them together.
    double phase = std::fmod(anim, 1.2);
    return phase < 0.8 ? 0.8 - phase : 1.2 - phase;
}

// --- keys --------------------------------------------------------------------------------------------------------
static bool Pressed(ImGuiKey key, ImGuiID id)
{
    // Asks as the owner `id`, which gets the keys because TextView claims the keyboard before
    // HandleKeys runs. Holding a key down repeats it.
    return ImGui::IsKeyPressed(key, ImGuiInputFlags_Repeat, id);
}

// Puts the selection on the clipboard, and leaves the clipboard as it is when nothing is selected.
static void Copy(const TextViewState& state)
{
    const Document& doc = state.doc;
    if (!HasSelection(doc))
        return;
    // A selection of the whole text prefers state.wholeCopy; any other goes through copyAs if it
    // is set, and is copied as plain text if not.
    bool whole = SelectionBegin(doc) == 0 && SelectionEnd(doc) == doc.text.size();
    if (whole && !state.wholeCopy.empty())
        ImGui::SetClipboardText(state.wholeCopy.c_str());
    else
        ImGui::SetClipboardText(state.copyAs ? state.copyAs(SelectionBegin(doc), SelectionEnd(doc)).c_str()
                                             : SelectedText(doc).c_str());
}

// Where Ctrl+Left goes: back over spaces and tabs, then to the start of the word before them. In
// "ab  cd" from 4 it passes 3 and 2 and ends at 0. At the start of the text it stays at 0.
static size_t WordLeft(const std::string& text, size_t pos)
{
    while (pos > 0) {
        size_t prev = PrevCaretStop(text, pos);
        auto word = WordAt(text, prev);
        bool space = text[prev] == ' ' || text[prev] == '\t';
        pos = space ? prev : word.first;
        if (!space)
            break;
    }
    return pos;
}

// Where Ctrl+Right goes: past the word and the blanks after it, so "ab  cd" goes from 0 to 2 and
// on to 4. A line break is a stop of its own.
static size_t WordRight(const std::string& text, size_t pos)
{
    if (pos >= text.size())
        return text.size();
    if (text[pos] == '\n' || text[pos] == '\r')
        return NextCaretStop(text, pos);
    // Taking the later of the two guarantees progress even where the word ends at `pos`.
    pos = std::max(WordAt(text, pos).second, NextCaretStop(text, pos));
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    return pos;
}

// Moves the caret; with shift the selection grows.
static void MoveCaret(TextViewState& state, size_t pos, bool upstream = false)
{
    // Without Shift the anchor follows the caret and the selection closes. Callers pass `upstream`
    // when the caret should stay at the end of a wrapped row.
    SetCaret(state.doc, pos, ImGui::GetIO().KeyShift);
    state.upstream = upstream;
    state.scrollToCaret = true;
}

// Handles one frame's keys for the active view. It changes the document but not the rows, so
// state.layout still describes the old text once an edit is made here; TextView calls
// FollowChanges afterwards.
static void HandleKeys(TextViewState& state, ImGuiID id, bool readOnly, float pageRows, TextViewResult& result)
{
    ImGuiIO& io = ImGui::GetIO();
    Document& doc = state.doc;
    const std::string& text = doc.text;
    bool ctrl = io.KeyCtrl, shift = io.KeyShift;
    bool keepPreferredX = false;
    size_t before = doc.caret, beforeAnchor = doc.anchor;
    int rowCount = state.layout.rowCount;

    if (Pressed(ImGuiKey_LeftArrow, id)) {
        // With a selection, a plain arrow goes to its edge rather than one step on from the caret.
        if (HasSelection(doc) && !shift)
            MoveCaret(state, SelectionBegin(doc));
        else
            MoveCaret(state, ctrl ? WordLeft(text, doc.caret) : PrevCaretStop(text, doc.caret));
    } else if (Pressed(ImGuiKey_RightArrow, id)) {
        if (HasSelection(doc) && !shift)
            MoveCaret(state, SelectionEnd(doc));
        else
            MoveCaret(state, ctrl ? WordRight(text, doc.caret) : NextCaretStop(text, doc.caret));
    } else if (Pressed(ImGuiKey_UpArrow, id) || Pressed(ImGuiKey_DownArrow, id) || Pressed(ImGuiKey_PageUp, id) ||
               Pressed(ImGuiKey_PageDown, id)) {
        int rows = ImGui::IsKeyDown(ImGuiKey_UpArrow) ? -1 : ImGui::IsKeyDown(ImGuiKey_DownArrow) ? 1
                   : ImGui::IsKeyDown(ImGuiKey_PageUp) ? -static_cast<int>(pageRows) : static_cast<int>(pageRows);
        int row = CaretRow(state);
        RowSpan from = GetRow(state.layout, row);
        // Remembered at the first vertical move and kept through the following ones, so the caret
        // returns to its column after crossing a short row. Any other move of the caret sets it
        // back to -1.
        if (state.preferredX < 0.0f)
            state.preferredX = XInRow(text, from, doc.caret, RowScale(state, from));
        // Clamped because GetRow needs an existing row, even when the move goes past either end;
        // in that case the position below becomes the start or the end of the text.
        RowSpan to = GetRow(state.layout, std::clamp(row + rows, 0, rowCount - 1));
        bool upstream = false;
        size_t pos = row + rows < 0 ? 0 : row + rows >= rowCount ? text.size()
                     : PositionInRow(text, to, state.preferredX, &upstream, false, RowScale(state, to));
        MoveCaret(state, pos, upstream);
        keepPreferredX = true;
    } else if (Pressed(ImGuiKey_Home, id)) {
        MoveCaret(state, ctrl ? 0 : GetRow(state.layout, CaretRow(state)).begin);
    } else if (Pressed(ImGuiKey_End, id)) {
        // The end of a wrapped row is also the start of the next one, so it is marked upstream;
        // otherwise the caret would show one row further down.
        RowSpan row = GetRow(state.layout, CaretRow(state));
        if (ctrl)
            MoveCaret(state, text.size());
        else
            MoveCaret(state, RowCaretEnd(text, row), !row.lastOfParagraph && row.end > row.begin);
    } else if (ctrl && Pressed(ImGuiKey_A, id)) {
        // Sets no scroll request, so the view stays where it is when all the text is selected.
        SelectRange(doc, 0, text.size());
    } else if (ctrl && (Pressed(ImGuiKey_C, id) || Pressed(ImGuiKey_Insert, id))) {
        // Copying and submitting come before the read-only test, so they work in a view that
        // cannot be edited.
        Copy(state);
    } else if (ctrl && (Pressed(ImGuiKey_Enter, id) || Pressed(ImGuiKey_KeypadEnter, id))) {
        result.submit = true;
    } else if (!readOnly) {
        if (ctrl && Pressed(ImGuiKey_X, id)) {
            Copy(state);
            // Inserting an empty string replaces the selection with nothing. With no selection,
            // neither the clipboard nor the text changes.
            if (HasSelection(doc))
                InsertText(doc, "");
        } else if ((ctrl && Pressed(ImGuiKey_V, id)) || (shift && Pressed(ImGuiKey_Insert, id))) {
            if (const char* clip = ImGui::GetClipboardText())
                InsertText(doc, NormalizeLineBreaks(clip));
        } else if (ctrl && (Pressed(ImGuiKey_Y, id) || (shift && Pressed(ImGuiKey_Z, id)))) {
            // Tested before undo, because that test ignores Shift and would take Ctrl+Shift+Z for
            // itself.
            Redo(doc);
        } else if (ctrl && Pressed(ImGuiKey_Z, id)) {
            Undo(doc);
        } else if (Pressed(ImGuiKey_Backspace, id)) {
            // With Ctrl the word is selected first, and the deletion then removes that selection.
            if (ctrl && !HasSelection(doc))
                SetCaret(doc, WordLeft(text, doc.caret), true);
            DeleteBackward(doc);
        } else if (Pressed(ImGuiKey_Delete, id)) {
            if (ctrl && !HasSelection(doc))
                SetCaret(doc, WordRight(text, doc.caret), true);
            DeleteForward(doc);
        } else if (Pressed(ImGuiKey_Enter, id) || Pressed(ImGuiKey_KeypadEnter, id)) {
            InsertText(doc, "\n", EditKind::Typing);
        }
        // Typed text. With Ctrl down (and no AltGr) the characters belong to a shortcut.
        if (!io.InputQueueCharacters.empty() && !(io.KeyCtrl && !io.KeyAlt)) {
            // The frame's characters go in as one insertion. Controls and DEL are dropped, since
            // Enter and Backspace are handled as keys above; a typed tab is dropped as well.
            std::string typed;
            for (ImWchar c : io.InputQueueCharacters)
                if (c >= 0x20 && c != 0x7F)
                    AppendUtf8(typed, c);
            if (!typed.empty())
                InsertText(doc, typed, EditKind::Typing);
        }
        // Emptied so that another input drawn later in the frame does not take the same
        // characters.
        io.InputQueueCharacters.resize(0);
    }
    // The rows have not followed yet, so a version ahead of state.followed means that a key
    // changed the text.
    bool edited = doc.version != state.followed;
    if (edited) {
        state.upstream = false;
        state.scrollToCaret = true;
    }
    if (!keepPreferredX && (doc.caret != before || doc.anchor != beforeAnchor || edited))
        state.preferredX = -1.0f;
    // Restarts the blink in its visible part, so the caret can be seen while it moves.
    if (doc.caret != before || edited)
        state.caretAnim = 0.0f;
}

// --- drawing -----------------------------------------------------------------------------------------------------
struct RowGeometry {
    size_t begin;
    std::vector<float> x; // x at each byte boundary of the row that starts a code point
};

// Measures a row once, so that the marks, the selection and the runs look their x up instead of
// adding advances again.
static void MeasureRow(const std::string& text, const RowSpan& row, float scale, RowGeometry& out)
{
    out.begin = row.begin;
    // One more entry than there are bytes, for the row's end. Bytes inside a character keep row.x,
    // so positions passed to XAt should start a code point.
    out.x.assign(row.end - row.begin + 1, row.x);
    float x = row.x;
    for (size_t p = row.begin; p < row.end;) {
        char32_t c;
        int length = DecodeUtf8(text.data(), text.size(), p, &c);
        out.x[p - row.begin] = x;
        x += Advance(c) * scale;
        p += length;
    }
    out.x[row.end - row.begin] = x;
}

static float XAt(const RowGeometry& geometry, size_t pos)
{
    // Positions before the row give its first x and those past it its last, without wrapping below
    // zero.
    return geometry.x[std::min(pos - std::min(pos, geometry.begin), geometry.x.size() - 1)];
}

// Dots as small rectangles: thousands of marks in view cost a quad each, not a stroked line.
static void DrawDottedLine(ImDrawList* draw, ImVec2 a, float x2, ImU32 colour)
{
    // Dots are 2 pixels wide every 4, on whole pixels: from 10.6 to 17 they cover 10 to 12 and 14
    // to 16. The last one is cut at x2.
    float y = std::floor(a.y);
    for (float x = std::floor(a.x); x < x2; x += 4.0f)
        draw->AddRectFilled(ImVec2(x, y), ImVec2(std::min(x + 2.0f, x2), y + 1.0f), colour);
}

// One row: `fontSize` is the glyphs' (scaled for a heading), `width` the view's.
static void DrawRow(ImDrawList* draw, ImFont* font, float fontSize, ImVec2 origin, const std::string& text,
                    const RowSpan& row, const RowGeometry& geometry, const std::vector<TextMark>& marks,
                    size_t selBegin, size_t selEnd, float lineHeight, float width)
{
    ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
    float bottom = origin.y + lineHeight;
    // Centres the glyphs in the row. Rows keep one height, so a scaled font that is taller than
    // the row gives a negative offset and reaches past it on both sides.
    float textTop = (lineHeight - fontSize) * 0.5f;
    auto left = [&](size_t pos) { return origin.x + XAt(geometry, pos); };
    ImFont* bold = g_views.boldContext == ImGui::GetCurrentContext() ? g_views.boldFont : nullptr;

    // Under the glyphs: selection, then the marks' backgrounds.
    if (selBegin < selEnd && selBegin <= row.end && selEnd > row.begin) {
        // An empty line inside the selection has x1 equal to x2 and would be invisible; the width
        // added for its line break shows it, 8 pixels at a font size of 20.
        float x1 = left(std::max(selBegin, row.begin)), x2 = left(std::min(selEnd, row.end));
        if (selEnd > row.end && row.lastOfParagraph)
            x2 += fontSize * 0.4f; // the line break is selected too
        draw->AddRectFilled(ImVec2(x1, origin.y), ImVec2(x2, bottom), ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
    }
    for (const TextMark& m : marks)
        if (m.background && m.begin < row.end && m.end > row.begin)
            draw->AddRectFilled(ImVec2(left(std::max(m.begin, row.begin)), origin.y),
                                ImVec2(left(std::min(m.end, row.end)), bottom), m.background);

    // The glyphs, in runs of one colour and face; invisible characters are left out rather than drawn as a fallback
    // glyph, and a rule's characters give way to a line across the view.
    size_t runBegin = row.begin;
    ImU32 runColour = textColour;
    bool runBold = false;
    // Of several marks at one position the last with a colour wins, while bold from any of them
    // stays. `marks` is sorted by beginning, so a mark that starts later inside another overrides
    // it.
    auto styleAt = [&](size_t pos, bool* isBold) {
        ImU32 colour = textColour;
        *isBold = false;
        for (const TextMark& m : marks) {
            if (pos >= m.begin && pos < m.end) {
                // Fully transparent, so the characters of a rule are not seen but still take their
                // width and can hold the caret.
                colour = m.rule ? IM_COL32(255, 255, 255, 0) : m.text ? m.text : colour;
                *isBold = *isBold || m.bold;
            }
        }
        return colour;
    };
    // Draws the characters from runBegin up to `end` in the current style. An empty run draws
    // nothing, as between two invisible characters in a row.
    auto flush = [&](size_t end) {
        if (end <= runBegin)
            return;
        ImVec2 at(left(runBegin), origin.y + textTop);
        if (!runBold) {
            draw->AddText(font, fontSize, at, runColour, text.data() + runBegin, text.data() + end);
        } else if (!bold) {
            draw->AddText(font, fontSize, at, runColour, text.data() + runBegin, text.data() + end);
            // With no bold face, a second copy one pixel to the right thickens the strokes without
            // changing the layout.
            draw->AddText(font, fontSize, ImVec2(at.x + 1.0f, at.y), runColour, text.data() + runBegin,
                          text.data() + end);
        } else { // each glyph where the regular face puts it, so the rows and the caret stay as laid out
            for (size_t p = runBegin; p < end;) {
                char32_t c;
                size_t next = p + DecodeUtf8(text.data(), text.size(), p, &c);
                draw->AddText(bold, fontSize, ImVec2(left(p), at.y), runColour, text.data() + p, text.data() + next);
                p = next;
            }
        }
    };
    // Without such a mark the row is one run, broken only at invisible characters, and the marks
    // are not searched for each character.
    bool anyStyle = std::any_of(marks.begin(), marks.end(), [](const TextMark& m) { return m.text || m.bold || m.rule; });
    for (size_t p = row.begin; p < row.end;) {
        char32_t c;
        int length = DecodeUtf8(text.data(), text.size(), p, &c);
        if (IsInvisible(c)) {
            // The run ends before the invisible character and the next begins after it, so its
            // bytes do not reach AddText.
            flush(p);
            runBegin = p + length;
        } else if (anyStyle) {
            bool isBold;
            ImU32 colour = styleAt(p, &isBold);
            if (colour != runColour || isBold != runBold) {
                // What came before is drawn in the old style, so this must happen before the
                // colour and face change.
                flush(p);
                runBegin = p;
                runColour = colour;
                runBold = isBold;
            }
        }
        p += length;
    }
    flush(row.end);
    for (const TextMark& m : marks)
        if (m.rule && m.begin <= row.begin && m.end > row.begin)
            draw->AddLine(ImVec2(origin.x, std::floor(origin.y + lineHeight * 0.5f) + 0.5f),
                          ImVec2(origin.x + width, std::floor(origin.y + lineHeight * 0.5f) + 0.5f), m.text, 1.0f);

    // Over the glyphs: underlines and strike-throughs. Dotted ones that overlap in one colour are drawn once.
    std::vector<TextMark>& dotted = g_views.dotted;
    dotted.clear();
    for (const TextMark& m : marks) {
        if (m.begin >= row.end || m.end <= row.begin || (!m.underline && !m.strike))
            continue;
        float x1 = left(std::max(m.begin, row.begin)), x2 = left(std::min(m.end, row.end));
        if (m.underline) {
            ImVec2 a(x1, bottom - 1.5f);
            // Held back until all marks are seen, because overlapping dots at different offsets
            // would fill each other's gaps.
            if (m.dotted)
                dotted.push_back(m);
            else
                draw->AddLine(a, ImVec2(x2, a.y), m.underline, 1.5f);
        }
        if (m.strike) {
            float y = origin.y + lineHeight * 0.55f;
            draw->AddLine(ImVec2(x1, y), ImVec2(x2, y), m.text ? m.text : textColour, 1.0f);
        }
    }
    // Sorting by colour, then by beginning, puts the marks that can be joined next to each other.
    std::sort(dotted.begin(), dotted.end(), [](const TextMark& a, const TextMark& b) {
        return a.underline != b.underline ? a.underline < b.underline : a.begin < b.begin;
    });
    for (size_t i = 0; i < dotted.size();) {
        // Marks of one colour at 3 to 8, 5 to 12 and 12 to 15 become one line from 3 to 15, as
        // touching ones are joined too. `end` may run past the row and is cut when the line is
        // drawn.
        size_t begin = std::max(dotted[i].begin, row.begin), end = dotted[i].end;
        size_t j = i + 1;
        for (; j < dotted.size() && dotted[j].underline == dotted[i].underline && dotted[j].begin <= end; ++j)
            end = std::max(end, dotted[j].end);
        DrawDottedLine(draw, ImVec2(left(begin), bottom - 1.5f), left(std::min(end, row.end)), dotted[i].underline);
        i = j;
    }
}

// The composition shown at the caret, wrapped at the view's edge; returns where its own cursor is.
static ImVec2 DrawComposition(ImDrawList* draw, ImFont* font, float fontSize, ImVec2 at, float left, float right,
                              float lineHeight)
{
    ImVec2 cursor = at;
    ImVec2 pen = at;
    int index = 0;
    const std::string& s = g_views.composition;
    ImU32 background = ImGui::GetColorU32(ImGuiCol_FrameBg);
    ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    // Goes round once more at the end of the string, so that a cursor behind the last character is
    // found too.
    for (size_t p = 0; p <= s.size();) {
        if (index == g_views.compositionCursor)
            cursor = pen;
        if (p == s.size())
            break;
        char32_t c;
        int length = DecodeUtf8(s.data(), s.size(), p, &c);
        float w = Advance(c);
        // A character wider than the view stays where it is at the left edge; wrapping it would
        // only leave an empty row above.
        if (pen.x + w > right && pen.x > left) {
            pen = ImVec2(left, pen.y + lineHeight);
            // The cursor before a wrapped character moves down with it.
            if (index == g_views.compositionCursor)
                cursor = pen;
        }
        // The part being converted runs from the cursor for compositionSelection characters, with
        // a selection background and a thicker underline.
        bool selected = index >= g_views.compositionCursor && index < g_views.compositionCursor + g_views.compositionSelection;
        ImVec2 bottom(pen.x + w, pen.y + lineHeight);
        // Covers the document's text below, which is not moved aside for the composition.
        draw->AddRectFilled(pen, bottom, selected ? ImGui::GetColorU32(ImGuiCol_TextSelectedBg) : background);
        draw->AddText(font, fontSize, ImVec2(pen.x, pen.y + (lineHeight - fontSize) * 0.5f), colour, s.data() + p,
                      s.data() + p + length);
        draw->AddLine(ImVec2(pen.x, bottom.y - 1.0f), ImVec2(bottom.x, bottom.y - 1.0f), colour, selected ? 2.0f : 1.0f);
        pen.x += w;
        p += length;
        ++index;
    }
    draw->AddLine(cursor, ImVec2(cursor.x, cursor.y + lineHeight), colour, 1.0f);
    return cursor;
}

// --- the widget --------------------------------------------------------------------------------------------------
// A long text taken whole (opened, pasted, restored) gets room to grow at once, so that the keystroke after it does not
// pay for copying the whole string into a larger block. (A Document makes room in its own copy as it takes a text.)
static void KeepRoomToType(std::string& text)
{
    // A full string of 10,000 bytes gets room for 19,096. It is enlarged again once fewer than
    // 4,096 are free, after about 5,000 more bytes rather than at each key.
    if (text.capacity() - text.size() < 4096)
        text.reserve(text.size() + text.size() / 2 + 4096);
}

// Draws the view and handles its input for one frame; call it between NewFrame and Render, at most
// once a frame for a state. `text` is both input and output: outside changes are read at the
// start, and edits are written back unless the view is read-only. Marks are given in byte
// positions of `text`.
TextViewResult TextView(const char* label, TextViewState& state, std::string& text, ImVec2 size,
                        const std::vector<TextMark>& marks, int flags, const std::vector<TextMark>* moreMarks)
{
    const std::vector<TextMark>* lists[] = {&marks, moreMarks ? moreMarks : &marks};
    const int listCount = moreMarks ? 2 : 1;
    TextViewResult result;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiIO& io = g.IO;
    const bool readOnly = (flags & TextViewFlags_ReadOnly) != 0;
    // Comes first, since all that follows works on the document's text and not on `text`.
    Sync(state, text, !readOnly, (flags & TextViewFlags_OwnText) != 0);
    Document& doc = state.doc;
    if (!readOnly)
        KeepRoomToType(text);

    // Taken before the child window opens, so the id comes from the parent. The child, the item
    // and the active id share it.
    ImGuiID id = ImGui::GetCurrentWindow()->GetID(label);
    const ImVec2 padding = g.Style.FramePadding;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, g.Style.Colors[ImGuiCol_FrameBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    // The scrollbar always shows, so the width to wrap at does not change with the text's length.
    ImGui::BeginChildEx(label, id, size, ImGuiChildFlags_Borders,
                        ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Pushed inside the child, so it must be popped before EndChild.
    ImGui::PushFont(nullptr, PaneTextSize());

    // Rows: all again for a new width or font, else only the paragraphs this frame's changes touched.
    ImFontBaked* baked = ImGui::GetFontBaked();
    // Needed in each frame, as another view may have filled the shared advances with a different
    // font.
    UseFont(baked);
    const float fontSize = ImGui::GetFontSize();
    const float lineHeight = std::floor(fontSize * 1.35f);
    // At least 1, so a collapsed view still lays out and the width cannot match the -1 of a view
    // with no rows.
    float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    if (state.font != baked || state.layout.width != width || state.indentsChanged) {
        // The text at the top of the view stays there when the rows change.
        bool laidOut = state.layout.width >= 0.0f && state.layout.rowCount > 0 && state.lineHeight > 0.0f;
        // Found in the old rows before they are replaced. With rows 24 high and a scroll of 240
        // this is the beginning of row 10; the scroll is then set to wherever that position lands
        // in the new rows.
        size_t top = laidOut ? GetRow(state.layout, static_cast<int>(window->Scroll.y / state.lineHeight)).begin : 0;
        LayoutText(state.layout, doc.text, width, Advance);
        if (!state.scaled.empty())
            LayoutScaled(state);
        // The new rows already hold all changes, so FollowChanges must not apply them a second
        // time.
        state.followed = doc.version;
        state.font = baked;
        state.indentsChanged = false;
        if (laidOut && window->Scroll.y > 0.0f)
            ImGui::SetScrollY(RowOfPosition(state.layout, top) * lineHeight);
    }
    state.lineHeight = lineHeight;
    const ImVec2 origin = window->DC.CursorPos; // the first row's top left, scrolled
    // Takes up the height of all rows, so the scrollbar covers the whole text although only the
    // visible rows are drawn.
    ImGui::Dummy(ImVec2(width, state.layout.rowCount * lineHeight));

    const ImRect bb = window->InnerRect;
    ImGui::ItemAdd(bb, id);
    IMGUI_TEST_ENGINE_ITEM_INFO(id, label, g.LastItemData.StatusFlags);
    const bool hovered = ImGui::ItemHoverable(bb, id, 0);
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

    // A point above the text counts as the first row and one below as the last, so a drag beyond
    // the edges still finds a position.
    auto rowAt = [&](float y) {
        return std::clamp(static_cast<int>(std::floor((y - origin.y) / lineHeight)), 0, state.layout.rowCount - 1);
    };
    auto positionAt = [&](ImVec2 mouse, bool* upstream, bool under) {
        RowSpan row = GetRow(state.layout, rowAt(mouse.y));
        return PositionInRow(doc.text, row, mouse.x - origin.x, upstream, under, RowScale(state, row));
    };

    // Mouse: click places the caret, shift-click extends, double-click takes a word, triple-click a line; drag selects.
    unsigned versionBefore = doc.version;
    // A request made by the caller, taken once and then cleared, so it does not pull the focus
    // back every frame.
    if (state.focus) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
        state.focus = false;
    }
    if (hovered && ImGui::IsMouseClicked(0)) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
        bool upstream = false;
        size_t pos = positionAt(io.MousePos, &upstream, false);
        int clicks = io.MouseClickedCount[0];
        if (clicks == 2) {
            auto word = WordAt(doc.text, pos);
            SelectRange(doc, word.first, word.second);
        } else if (clicks >= 3) {
            // Looks for the LF before the position and selects through the LF after it: in
            // "ab\ncd\n" a click at 4 selects 3 to 6. The last line ends with the text.
            size_t begin = doc.text.rfind('\n', pos == 0 ? 0 : pos - 1);
            begin = (begin == std::string::npos || (pos == 0 && doc.text[0] != '\n')) ? 0 : begin + 1;
            size_t end = doc.text.find('\n', pos);
            SelectRange(doc, begin, end == std::string::npos ? doc.text.size() : end + 1);
        } else {
            SetCaret(doc, pos, io.KeyShift);
            state.dragging = true;
        }
        // Kept for a single click only; word and line selections put the caret at a position of
        // their own.
        state.upstream = clicks == 1 && upstream;
        state.preferredX = -1.0f;
        state.caretAnim = 0.0f;
    } else if (g.ActiveId == id && ImGui::IsMouseClicked(0) && g.HoveredWindow != window) {
        // A click in another window gives the keyboard back.
        ImGui::ClearActiveID();
    }
    if (state.dragging) {
        if (ImGui::IsMouseDown(0) && g.ActiveId == id) {
            bool upstream = false;
            // Extends from the anchor set by the click. It does not ask whether the view is
            // hovered, so the drag goes on outside it.
            SetCaret(doc, positionAt(io.MousePos, &upstream, false), true);
            state.upstream = upstream;
            // Beyond the edge the view moves one row each frame, for as long as the button is
            // held.
            if (io.MousePos.y < bb.Min.y)
                ImGui::SetScrollY(window->Scroll.y - lineHeight);
            else if (io.MousePos.y > bb.Max.y)
                ImGui::SetScrollY(window->Scroll.y + lineHeight);
        } else {
            state.dragging = false;
        }
    }
    if (hovered && !(marks.empty() && lists[listCount - 1]->empty())) {
        bool upstream = false;
        int row = rowAt(io.MousePos.y);
        RowSpan span = GetRow(state.layout, row);
        // Asks for the character under the mouse, not the nearest caret stop, so the right half of
        // a character still belongs to its mark.
        size_t pos = positionAt(io.MousePos, &upstream, true);
        // Right of the last character the position is the row's end, which hits no mark.
        if (pos < span.end && io.MousePos.y >= origin.y) {
            for (int list = 0; list < listCount; ++list)
                for (const TextMark& m : *lists[list]) {
                    if (pos >= m.begin && pos < m.end) {
                        // Later matches overwrite earlier ones, so of overlapping marks the last
                        // in the lists is reported.
                        result.hoveredMark = m.id;
                        // Below the row, at the x where the mark starts, or at the row's start if
                        // the mark began in an earlier row.
                        result.hoveredMarkPos = ImVec2(origin.x + XInRow(doc.text, span, std::max(m.begin, span.begin),
                                                                         RowScale(state, span)),
                                                       origin.y + (row + 1) * lineHeight);
                    }
                }
        }
        // Counted on release and without a selection, so dragging across a mark to select its text
        // is not a click on it.
        if (result.hoveredMark >= 0 && ImGui::IsMouseReleased(0) && !HasSelection(doc))
            result.clickedMark = result.hoveredMark;
    }

    const bool active = g.ActiveId == id;
    if (active) {
        ImGui::SetActiveIdUsingAllKeyboardKeys();
        // Items declared before this one in the frame (a button above the view) still take a click meant for them.
        g.ActiveIdAllowOverlap = !state.dragging;
        // One row fewer than fit, so a page keeps a row in common with the last. A view 500 high
        // with padding 6 and rows of 24 fits 20 and moves by 19.
        float pageRows = std::max(1.0f, std::floor((bb.GetHeight() - padding.y * 2.0f) / lineHeight) - 1.0f);
        HandleKeys(state, id, readOnly, pageRows, result);
    }
    // Must come after the keys and before scrolling and drawing, which need rows that match the
    // edited text.
    FollowChanges(state, readOnly ? nullptr : &text);
    // The version was noted after Sync, so a change that came from the caller is not reported as
    // an edit.
    result.edited = doc.version != versionBefore;

    if (state.scrollToCaret) {
        // Positions here count from the top of the text, as the scroll does. Unless centring was
        // asked for, the view moves just far enough to show the caret's row, and not at all if it
        // is in sight.
        float y = CaretRow(state) * lineHeight;
        float top = window->Scroll.y, view = bb.GetHeight() - padding.y * 2.0f;
        if (state.centreCaret)
            ImGui::SetScrollY(std::max(0.0f, y - (view - lineHeight) * 0.5f));
        else if (y < top)
            ImGui::SetScrollY(y);
        else if (y + lineHeight > top + view)
            ImGui::SetScrollY(y + lineHeight - view);
        state.scrollToCaret = false;
        state.centreCaret = false;
    }

    // Only the rows in sight are measured and drawn.
    ImDrawList* draw = window->DrawList;
    const ImRect clip = window->InnerClipRect;
    // Rows have one height, so the visible ones follow from the clip rectangle by division; `last`
    // is exclusive.
    int first = std::max(0, static_cast<int>(std::floor((clip.Min.y - origin.y) / lineHeight)));
    int last = std::min(state.layout.rowCount, static_cast<int>(std::ceil((clip.Max.y - origin.y) / lineHeight)));
    RowGeometry geometry;
    // Each row gets only the marks on it: those in view sorted by where they begin, swept along with the rows.
    std::vector<TextMark>& inView = g_views.inView;
    std::vector<TextMark>& onRow = g_views.onRow;
    inView.clear();
    if (first < last) {
        size_t viewBegin = GetRow(state.layout, first).begin, viewEnd = GetRow(state.layout, last - 1).end;
        for (int list = 0; list < listCount; ++list)
            for (const TextMark& m : *lists[list])
                if (m.begin <= viewEnd && m.end >= viewBegin)
                    inView.push_back(m);
        // Stable, so marks with the same beginning keep the order of the lists, on which the
        // choice of colour depends.
        std::stable_sort(inView.begin(), inView.end(),
                         [](const TextMark& a, const TextMark& b) { return a.begin < b.begin; });
    }
    onRow.clear();
    size_t next = 0;
    for (int row = first; row < last; ++row) {
        RowSpan span = GetRow(state.layout, row);
        // Marks that ended before this row are dropped, and those that begin by its end are added.
        // Both tests let marks that merely touch the row through, and DrawRow checks the overlap
        // itself.
        onRow.erase(std::remove_if(onRow.begin(), onRow.end(), [&](const TextMark& m) { return m.end < span.begin; }),
                    onRow.end());
        for (; next < inView.size() && inView[next].begin <= span.end; ++next)
            onRow.push_back(inView[next]);
        float scale = RowScale(state, span);
        MeasureRow(doc.text, span, scale, geometry);
        DrawRow(draw, ImGui::GetFont(), fontSize * scale, ImVec2(origin.x, origin.y + row * lineHeight), doc.text, span,
                geometry, onRow, SelectionBegin(doc), SelectionEnd(doc), lineHeight, width);
    }
    // The caller's own drawing lies over the text but under the caret, in coordinates that scroll
    // with `origin`.
    if (state.drawOver)
        state.drawOver(draw, origin);

    // The caret, or the input method's composition in its place, and where the candidate window should go.
    if (active && !readOnly) {
        int row = CaretRow(state);
        ImVec2 caret(origin.x + XInRow(doc.text, GetRow(state.layout, row), doc.caret), origin.y + row * lineHeight);
        if (!g_views.composition.empty()) {
            // The returned cursor replaces the caret, so the candidate window follows it through
            // the composition.
            caret = DrawComposition(draw, ImGui::GetFont(), fontSize, caret, origin.x, origin.x + width, lineHeight);
        } else if (!io.ConfigInputTextCursorBlink || std::fmod(state.caretAnim, 1.2f) <= 0.8f) {
            draw->AddLine(ImVec2(std::floor(caret.x) + 0.5f, caret.y + 1.0f),
                          ImVec2(std::floor(caret.x) + 0.5f, caret.y + lineHeight - 1.0f),
                          ImGui::GetColorU32(ImGuiCol_InputTextCursor), 1.0f);
        }
        // Advanced after drawing, so the frame of a key press shows the caret at 0, in its visible
        // part.
        state.caretAnim += io.DeltaTime;
        g_views.blinkingCaretAnim = state.caretAnim;
        g_views.blinkingCaretFrame = g.FrameCount;
        // Set each frame while the view is active; it tells the platform to accept text input and
        // where to put the candidate window.
        ImGuiPlatformImeData* ime = &g.PlatformImeData;
        ime->WantVisible = true;
        ime->WantTextInput = true;
        ime->InputPos = ImVec2(caret.x - 1.0f, caret.y);
        ime->InputLineHeight = lineHeight;
        ime->ViewportId = window->Viewport->ID;
    }

    ImGui::PopFont();
    ImGui::EndChild();
    return result;
}
