#include "document.h"

#include "utf8.h"

#include <algorithm>

std::string SelectedText(const Document& doc)
{
    return doc.text.substr(SelectionBegin(doc), SelectionEnd(doc) - SelectionBegin(doc));
}

void MergeTextChange(TextChange& merged, const TextChange& next)
{
    // The stretch in the text between them, from where either begins to where either ends, in each one's terms.
    size_t end = std::max(merged.newEnd, next.oldEnd);
    merged.oldEnd += end - merged.newEnd;
    merged.newEnd = end - next.oldEnd + next.newEnd;
    merged.begin = std::min(merged.begin, next.begin);
}

void SetCaret(Document& doc, size_t pos, bool extend)
{
    doc.caret = ClampToCodePoint(doc.text, pos);
    if (!extend)
        doc.anchor = doc.caret;
    doc.lastKind = EditKind::Other;
}

void SelectRange(Document& doc, size_t begin, size_t end)
{
    doc.anchor = ClampToCodePoint(doc.text, begin);
    doc.caret = ClampToCodePoint(doc.text, end);
    doc.lastKind = EditKind::Other;
}

// A text that outgrows its memory gets room for the typing after it, so a keystroke never pays for copying a long
// text into a larger block.
static void KeepRoom(std::string& text, size_t size)
{
    if (size > text.capacity())
        text.reserve(size + size / 2 + 4096);
}

void ResetDocument(Document& doc, const std::string& text)
{
    doc = Document();
    KeepRoom(doc.text, text.size());
    doc.text = text;
    doc.characters = CountCharacters(text);
}

bool ChangesSince(const Document& doc, unsigned since, TextChange& change, bool& lost)
{
    lost = false;
    if (since == doc.version)
        return false;
    size_t count = doc.version - since;
    if (since > doc.version || count > doc.record.size()) {
        lost = true;
        return false;
    }
    change = doc.record[doc.record.size() - count];
    for (size_t i = doc.record.size() - count + 1; i < doc.record.size(); ++i)
        MergeTextChange(change, doc.record[i]);
    return true;
}

// Every change of the text goes through here: the one record its readers follow, and the version.
static void Record(Document& doc, const TextChange& change)
{
    doc.record.push_back(change);
    ++doc.version;
}

// Before each step: the oldest half of a long record goes. Never within a step, so a reader that looked before it
// (a replace-all of thousands) always finds the step whole.
static void TrimRecord(Document& doc)
{
    if (doc.record.size() >= 4096)
        doc.record.erase(doc.record.begin(), doc.record.end() - 2048);
}

// Applies one replacement and returns its inverse.
static TextEdit Apply(Document& doc, const TextEdit& edit)
{
    TextEdit inverse{edit.begin, edit.begin + edit.replacement.size(), doc.text.substr(edit.begin, edit.end - edit.begin)};
    doc.characters = doc.characters - CountCharacters(inverse.replacement) + CountCharacters(edit.replacement);
    KeepRoom(doc.text, doc.text.size() - inverse.replacement.size() + edit.replacement.size());
    doc.text.replace(edit.begin, edit.end - edit.begin, edit.replacement);
    Record(doc, {edit.begin, edit.end, edit.begin + edit.replacement.size()});
    return inverse;
}

// Many edits, each in the text the ones before it left, that never overlap and run either from the end backwards (a
// replace-all) or from the start forwards (its undo): the text is rebuilt once instead of moved once per edit.
// False, and nothing changed, when the edits are not so ordered.
static bool ApplyInOnePass(Document& doc, const std::vector<TextEdit>& edits, std::vector<TextEdit>& inverses)
{
    const size_t n = edits.size();
    bool backwards = true, forwards = true;
    for (size_t i = 1; i < n; ++i) {
        backwards = backwards && edits[i].end <= edits[i - 1].begin;
        forwards = forwards && edits[i].begin >= edits[i - 1].begin + edits[i - 1].replacement.size();
    }
    if (!backwards && !forwards)
        return false;
    // Each edit's range in the text before all of them.
    std::vector<std::pair<size_t, size_t>> original(n);
    long long shift = 0;
    for (size_t i = 0; i < n; ++i) {
        const TextEdit& e = edits[i];
        original[i] = {size_t(static_cast<long long>(e.begin) - shift), size_t(static_cast<long long>(e.end) - shift)};
        if (forwards && !backwards)
            shift += static_cast<long long>(e.replacement.size()) - static_cast<long long>(e.end - e.begin);
    }
    std::string text;
    size_t size = doc.text.size();
    for (size_t i = 0; i < n; ++i)
        size = size - (original[i].second - original[i].first) + edits[i].replacement.size();
    KeepRoom(text, size);
    size_t copied = 0;
    for (size_t k = 0; k < n; ++k) {
        size_t i = backwards ? n - 1 - k : k; // in the order of the text
        text.append(doc.text, copied, original[i].first - copied);
        text += edits[i].replacement;
        copied = original[i].second;
    }
    text.append(doc.text, copied, std::string::npos);
    for (size_t i = 0; i < n; ++i) {
        const TextEdit& e = edits[i];
        std::string removed = doc.text.substr(original[i].first, original[i].second - original[i].first);
        doc.characters = doc.characters - CountCharacters(removed) + CountCharacters(e.replacement);
        inverses.push_back({e.begin, e.begin + e.replacement.size(), std::move(removed)});
        Record(doc, {e.begin, e.end, e.begin + e.replacement.size()});
    }
    doc.text.swap(text);
    return true;
}

// Applies edits in order; returns their inverses in the order that undoes them.
static std::vector<TextEdit> ApplyAll(Document& doc, const std::vector<TextEdit>& edits)
{
    TrimRecord(doc);
    std::vector<TextEdit> inverses;
    if (edits.size() > 8 && ApplyInOnePass(doc, edits, inverses)) {
        std::reverse(inverses.begin(), inverses.end());
        return inverses;
    }
    for (const TextEdit& edit : edits)
        inverses.push_back(Apply(doc, edit));
    std::reverse(inverses.begin(), inverses.end());
    return inverses;
}

enum class CharClass { Space, Kanji, Hiragana, Katakana, Word, Other };
static CharClass ClassOf(char32_t c);

static CharClass ClassAt(const std::string& s, size_t pos)
{
    char32_t c;
    DecodeUtf8(s.data(), s.size(), pos, &c);
    return ClassOf(c);
}

// Whether typed text continues the last undo step: typing right where the last typing ended, one character at a
// time, within a word (same kind of character) or the spaces after it.
static bool ContinuesTyping(const Document& doc, const std::string& utf8, EditKind kind)
{
    if (kind != doc.lastKind || kind == EditKind::Other || doc.undo.empty() || !doc.redo.empty())
        return false;
    const UndoStep& last = doc.undo.back();
    if (last.caretAfter != doc.caret || HasSelection(doc))
        return false;
    if (kind == EditKind::Deleting)
        return true;
    if (NextCaretStop(utf8, 0) != utf8.size() || utf8 == "\n" || utf8 == "\r\n")
        return false;
    if (doc.caret == 0 || doc.text[doc.caret - 1] == '\n')
        return false;
    CharClass before = ClassAt(doc.text, PrevCaretStop(doc.text, doc.caret)), typed = ClassAt(utf8, 0);
    return typed == before || typed == CharClass::Space;
}

// Replaces [begin, end) with text, as typing, deleting or a plain edit, and records it for undo.
static void Replace(Document& doc, size_t begin, size_t end, const std::string& text, EditKind kind)
{
    bool joins = ContinuesTyping(doc, text, kind);
    size_t caretBefore = doc.caret;
    TrimRecord(doc);
    TextEdit inverse = Apply(doc, {begin, end, text});
    doc.caret = doc.anchor = begin + text.size();
    if (joins) {
        UndoStep& last = doc.undo.back();
        last.forward.push_back({begin, end, text});
        last.backward.insert(last.backward.begin(), inverse);
        last.caretAfter = doc.caret;
    } else {
        doc.undo.push_back({{{begin, end, text}}, {inverse}, caretBefore, doc.caret});
    }
    doc.redo.clear();
    doc.lastKind = kind;
}

void InsertText(Document& doc, const std::string& utf8, EditKind kind)
{
    if (utf8.empty() && !HasSelection(doc))
        return;
    Replace(doc, SelectionBegin(doc), SelectionEnd(doc), utf8, kind);
}

void DeleteBackward(Document& doc)
{
    if (HasSelection(doc))
        Replace(doc, SelectionBegin(doc), SelectionEnd(doc), "", EditKind::Other);
    else if (doc.caret > 0)
        Replace(doc, PrevCaretStop(doc.text, doc.caret), doc.caret, "", EditKind::Deleting);
}

void DeleteForward(Document& doc)
{
    if (HasSelection(doc))
        Replace(doc, SelectionBegin(doc), SelectionEnd(doc), "", EditKind::Other);
    else if (doc.caret < doc.text.size())
        Replace(doc, doc.caret, NextCaretStop(doc.text, doc.caret), "", EditKind::Deleting);
}

bool ReplaceRanges(Document& doc, std::vector<TextEdit> edits)
{
    if (edits.empty())
        return true;
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.begin > b.begin; });
    for (size_t i = 0; i < edits.size(); ++i) {
        const TextEdit& e = edits[i];
        if (e.begin > e.end || e.end > doc.text.size() || ClampToCodePoint(doc.text, e.begin) != e.begin ||
            ClampToCodePoint(doc.text, e.end) != e.end)
            return false;
        if (i > 0 && e.end > edits[i - 1].begin)
            return false;
    }
    // From the end backwards, so the offsets of the edits still to come stay valid.
    size_t caretBefore = doc.caret;
    std::vector<TextEdit> backward = ApplyAll(doc, edits);
    doc.caret = doc.anchor = edits.back().begin + edits.back().replacement.size();
    doc.undo.push_back({edits, backward, caretBefore, doc.caret});
    doc.redo.clear();
    doc.lastKind = EditKind::Other;
    return true;
}

bool Undo(Document& doc)
{
    if (doc.undo.empty())
        return false;
    UndoStep step = std::move(doc.undo.back());
    doc.undo.pop_back();
    ApplyAll(doc, step.backward);
    doc.caret = doc.anchor = std::min(step.caretBefore, doc.text.size());
    doc.redo.push_back(std::move(step));
    doc.lastKind = EditKind::Other;
    return true;
}

bool Redo(Document& doc)
{
    if (doc.redo.empty())
        return false;
    UndoStep step = std::move(doc.redo.back());
    doc.redo.pop_back();
    ApplyAll(doc, step.forward);
    doc.caret = doc.anchor = std::min(step.caretAfter, doc.text.size());
    doc.undo.push_back(std::move(step));
    doc.lastKind = EditKind::Other;
    return true;
}

void TakeOutsideText(Document& doc, const std::string& text, bool undoable)
{
    // The changed stretch: what lies between the common start and the common end, on code-point boundaries.
    const std::string& old = doc.text;
    size_t limit = std::min(old.size(), text.size());
    size_t prefix = std::mismatch(old.begin(), old.begin() + limit, text.begin()).first - old.begin();
    prefix = ClampToCodePoint(old, prefix);
    size_t suffix = 0;
    while (suffix < limit - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && (static_cast<unsigned char>(old[old.size() - suffix]) & 0xC0) == 0x80)
        --suffix;
    TextEdit edit{prefix, old.size() - suffix, text.substr(prefix, text.size() - suffix - prefix)};

    auto follow = [&edit](size_t pos) {
        if (pos <= edit.begin)
            return pos;
        if (pos >= edit.end)
            return pos - edit.end + edit.begin + edit.replacement.size();
        return edit.begin + edit.replacement.size();
    };
    size_t caretBefore = doc.caret;
    size_t caret = follow(doc.caret), anchor = follow(doc.anchor);
    TrimRecord(doc);
    TextEdit inverse = Apply(doc, edit);
    doc.caret = ClampToCodePoint(doc.text, caret);
    doc.anchor = ClampToCodePoint(doc.text, anchor);
    doc.lastKind = EditKind::Other;
    if (undoable) {
        // Moved, not copied: a whole opened file may be in it.
        UndoStep step{{}, {}, caretBefore, doc.caret};
        step.forward.push_back(std::move(edit));
        step.backward.push_back(std::move(inverse));
        doc.undo.push_back(std::move(step));
        doc.redo.clear();
    }
}

static CharClass ClassOf(char32_t c)
{
    if (c == ' ' || c == '\t' || c == 0x3000)
        return CharClass::Space;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x3FFFF) ||
        (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005 || c == 0x3006)
        return CharClass::Kanji;
    if (c >= 0x3041 && c <= 0x309F)
        return CharClass::Hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F))
        return CharClass::Katakana;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0xFF10 && c <= 0xFF19) ||
        (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return CharClass::Word;
    return CharClass::Other;
}

std::pair<size_t, size_t> WordAt(const std::string& text, size_t pos)
{
    pos = ClampToCodePoint(text, pos);
    if (text.empty())
        return {0, 0};
    if (pos == text.size() || text[pos] == '\n' || text[pos] == '\r') {
        if (pos == 0 || text[pos - 1] == '\n')
            return {pos, pos};
        pos = PrevCaretStop(text, pos); // at the end of a line: the word before the caret
    }
    char32_t c;
    DecodeUtf8(text.data(), text.size(), pos, &c);
    CharClass cls = ClassOf(c);
    size_t end = NextCaretStop(text, pos);
    if (cls == CharClass::Other)
        return {pos, end};
    size_t begin = pos;
    while (begin > 0) {
        size_t prev = PrevCaretStop(text, begin);
        DecodeUtf8(text.data(), text.size(), prev, &c);
        if (ClassOf(c) != cls)
            break;
        begin = prev;
    }
    while (end < text.size()) {
        DecodeUtf8(text.data(), text.size(), end, &c);
        if (c == '\n' || c == '\r' || ClassOf(c) != cls)
            break;
        end = NextCaretStop(text, end);
    }
    return {begin, end};
}
