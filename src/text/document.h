#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The editing model: UTF-8 text, caret and selection, undo and redo. Every change is a replacement of a byte
// range, and every position it hands out lies on a code-point boundary.

struct TextEdit {
    size_t begin, end;       // bytes replaced
    std::string replacement; // what stands there afterwards
};

// A change the layout has to follow: text[begin, oldEnd) became text[begin, newEnd).
struct TextChange {
    size_t begin, oldEnd, newEnd;
};

// `merged` followed by `next`, as one stretch of the text before both.
void MergeTextChange(TextChange& merged, const TextChange& next);

enum class EditKind { Other, Typing, Deleting };

struct UndoStep {
    std::vector<TextEdit> forward;  // applied one after another, they make the step
    std::vector<TextEdit> backward; // applied one after another, they take it back
    size_t caretBefore, caretAfter;
};

struct Document {
    std::string text;
    size_t caret = 0;  // the moving end of the selection
    size_t anchor = 0; // the fixed end; equal to caret when nothing is selected
    std::vector<UndoStep> undo, redo;
    EditKind lastKind = EditKind::Other; // typing and deleting continue the step before while this matches
    unsigned version = 0;                // grows with every change of the text
    // The one record of the text's changes, one by one, oldest first; the last one made `version`. Readers that
    // follow the text (the layout, the findings, the matches) catch up from it; it keeps a bounded stretch of
    // history, never less than the last step whole.
    std::vector<TextChange> record;
    size_t characters = 0;               // code points in the text, line breaks not counted
};

// What changed since doc.version was `since`, as one stretch: [begin, oldEnd) of the text then is [begin, newEnd)
// now. False when nothing changed, or (`lost` set) when the record no longer reaches back that far: the whole text
// is then to be taken as new.
bool ChangesSince(const Document& doc, unsigned since, TextChange& change, bool& lost);

// Starts over with `text`: no selection, no undo.
void ResetDocument(Document& doc, const std::string& text);

inline bool HasSelection(const Document& doc) { return doc.caret != doc.anchor; }
inline size_t SelectionBegin(const Document& doc) { return doc.caret < doc.anchor ? doc.caret : doc.anchor; }
inline size_t SelectionEnd(const Document& doc) { return doc.caret < doc.anchor ? doc.anchor : doc.caret; }
std::string SelectedText(const Document& doc);

// Moves the caret (clamped to a code-point boundary); with `extend` the anchor stays, so the selection grows.
// A caret move ends the typing step.
void SetCaret(Document& doc, size_t pos, bool extend);
void SelectRange(Document& doc, size_t begin, size_t end);

// Replaces the selection with `utf8`. Typed text joins the step before until a word ends.
void InsertText(Document& doc, const std::string& utf8, EditKind kind = EditKind::Other);
// Backspace / Delete: the selection, else one caret stop before / after the caret.
void DeleteBackward(Document& doc);
void DeleteForward(Document& doc);

// Several replacements as one undo step. False, and nothing changed, when a range is out of the text, splits a
// code point or overlaps another.
bool ReplaceRanges(Document& doc, std::vector<TextEdit> edits);

bool Undo(Document& doc);
bool Redo(Document& doc);

// Takes a text changed elsewhere (a file opened, a draft restored): the difference becomes one undo step
// (unless `undoable` is false), and the caret stays with the text around it.
void TakeOutsideText(Document& doc, const std::string& text, bool undoable = true);

// The word around `pos` for a double-click: a run of kanji, of hiragana, of katakana, of Latin letters and digits,
// of spaces, or a single other character.
std::pair<size_t, size_t> WordAt(const std::string& text, size_t pos);
