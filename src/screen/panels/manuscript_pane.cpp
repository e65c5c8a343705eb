#include "manuscript_pane.h"

#include "screen/leaves/texts.h"
#include "screen/state/screen_state.h"

#include "text/find.h"
#include "text/utf8.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

static FindBar& Bar()
{
    return CurrentScreen().find;
}

// 1234567 -> "1,234,567"
static std::string WithThousands(size_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Characters in the selection, counted again only when it changes.
static size_t SelectedCharacters()
{
    FindBar& bar = Bar();
    size_t &begin = bar.selBegin, &end = bar.selEnd, &count = bar.selCount;
    unsigned& version = bar.selVersion;
    const Document& doc = ManuscriptView().doc;
    if (SelectionBegin(doc) != begin || SelectionEnd(doc) != end || doc.version != version) {
        begin = SelectionBegin(doc);
        end = SelectionEnd(doc);
        version = doc.version;
        count = CountCharacters(doc.text.substr(begin, end - begin));
    }
    return count;
}

void DrawManuscriptHeading()
{
    TextViewSync(ManuscriptView(), g_textBuffer, TextViewFlags_OwnText); // a text opened or restored counts from this frame on
    ImGui::Text("%s", kManuscriptHeading);
    ImGui::SameLine();
    ImGui::TextDisabled(kCharacterCountFormat, WithThousands(ManuscriptView().doc.characters).c_str());
    if (HasSelection(ManuscriptView().doc)) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::TextDisabled(kSelectionCountFormat, WithThousands(SelectedCharacters()).c_str());
    }
}

static bool SameOptions(FindOptions a, FindOptions b)
{
    return a.width == b.width && a.caseless == b.caseless;
}

// The current match: the first at or after Bar().currentAt, round to the first.
static void PickCurrent()
{
    auto it = std::lower_bound(Bar().found.begin(), Bar().found.end(), Bar().currentAt,
                               [](const FindMatch& m, size_t at) { return m.begin < at; });
    Bar().current = Bar().found.empty() ? -1 : it == Bar().found.end() ? 0 : static_cast<int>(it - Bar().found.begin());
    ImU32 other = ImGui::GetColorU32(ImVec4(0.95f, 0.75f, 0.2f, 0.40f));
    ImU32 current = ImGui::GetColorU32(ImVec4(1.0f, 0.45f, 0.1f, 0.85f));
    Bar().matchMarks.clear();
    for (size_t i = 0; i < Bar().found.size(); ++i)
        Bar().matchMarks.push_back({Bar().found[i].begin, Bar().found[i].end, 0, int(i) == Bar().current ? current : other, 0,
                                false, false, -1});
}

// Selects the current match and puts it in the middle of the view.
static void ShowCurrent()
{
    if (Bar().current >= 0)
        TextViewSelect(ManuscriptView(), Bar().found[Bar().current].begin, Bar().found[Bar().current].end, true);
}

// Finds again when the search or the manuscript changed: after an edit only around it.
static void UpdateMatches()
{
    bool sameSearch = Bar().foundValid && Bar().foundFor == Bar().text && SameOptions(Bar().foundOptions, Bar().options);
    if (sameSearch && Bar().foundVersion == ManuscriptView().doc.version)
        return;
    TextChange change;
    bool lost = true;
    if (sameSearch && TextViewChangesSince(ManuscriptView(), Bar().foundVersion, change, lost)) {
        FindAfterChange(Bar().found, ManuscriptView().doc.text, Bar().text, Bar().options, change);
        if (Bar().currentAt >= change.oldEnd)
            Bar().currentAt = Bar().currentAt - change.oldEnd + change.newEnd;
        else if (Bar().currentAt > change.begin)
            Bar().currentAt = change.begin;
    } else {
        Bar().found = FindAll(ManuscriptView().doc.text, Bar().text, Bar().options);
        if (!sameSearch) {
            Bar().currentAt = Bar().searchFrom;
            Bar().replacedCount = -1;
        }
    }
    Bar().foundFor = Bar().text;
    Bar().foundOptions = Bar().options;
    Bar().foundVersion = ManuscriptView().doc.version;
    Bar().foundValid = true;
    PickCurrent();
    if (!sameSearch)
        ShowCurrent(); // as the writer types the search
}

static void GoToMatch(int step)
{
    if (Bar().found.empty())
        return;
    int n = static_cast<int>(Bar().found.size());
    Bar().currentAt = Bar().found[((Bar().current < 0 ? 0 : Bar().current) + step + n) % n].begin;
    Bar().searchFrom = Bar().currentAt;
    PickCurrent();
    ShowCurrent();
}

static void ReplaceCurrent()
{
    if (Bar().current < 0)
        return;
    FindMatch m = Bar().found[Bar().current];
    if (!TextViewReplace(ManuscriptView(), g_textBuffer, {{m.begin, m.end, Bar().replaceText}}))
        return;
    UpdateMatches();
    Bar().currentAt = m.begin + Bar().replaceText.size(); // on after what was put in, which may hold the search itself
    PickCurrent();
    ShowCurrent();
    Bar().undoFromBar = true;
}

static void ReplaceAll()
{
    int count = static_cast<int>(Bar().found.size());
    if (count == 0 || !TextViewReplace(ManuscriptView(), g_textBuffer, ReplaceEdits(Bar().found, Bar().replaceText)))
        return;
    Bar().replacedCount = count;
    Bar().undoFromBar = true;
    UpdateMatches();
}

// Ctrl+F / Ctrl+H: opens the bar (or goes back to it), the search field taking the keyboard.
static void OpenFindBar(bool replace)
{
    if (ImGui::GetActiveID() == ImGui::GetID("##source"))
        ImGui::ClearActiveID(); // the editor holds the keyboard while active: let the find field have it
    if (!Bar().open)
        Bar().searchFrom = SelectionBegin(ManuscriptView().doc);
    Bar().open = true;
    Bar().replaceOpen = Bar().replaceOpen || replace;
    Bar().focusFind = true;
    Bar().carryFrames = 4;
}

// Characters typed while the keyboard moves to a field (Ctrl+H, then the search at once; Tab, then the replacement)
// arrive when it is there rather than being lost on the way.
static void CarryTypedCharacters(bool fieldActive)
{
    ImGuiIO& io = ImGui::GetIO();
    if (fieldActive || Bar().carryFrames <= 0) {
        Bar().carryFrames = fieldActive ? 0 : Bar().carryFrames;
        return;
    }
    --Bar().carryFrames;
    for (ImWchar c : io.InputQueueCharacters)
        io.AddInputCharacter(c);
    io.InputQueueCharacters.resize(0);
}

static void CloseFindBar()
{
    Bar().open = Bar().replaceOpen = false;
    Bar().undoFromBar = false;
    ManuscriptView().focus = true; // back to the text
}

// A field of the bar; true when Enter (also with Shift, or Ctrl+Alt) was pressed in it. The field keeps the keyboard
// after Enter (at once, so not a character typed next is lost).
static bool BarField(const char* id, const char* hint, std::string& text, float width, const char* keys)
{
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (Bar().undoFromBar)
        flags |= ImGuiInputTextFlags_NoUndoRedo; // Ctrl+Z is the manuscript's now
    ImGuiIO& io = ImGui::GetIO();
    bool keepActive = io.ConfigInputTextEnterKeepActive;
    io.ConfigInputTextEnterKeepActive = true;
    ImGui::SetNextItemWidth(width);
    bool enter = ImGui::InputTextWithHint(id, hint, &text, flags);
    io.ConfigInputTextEnterKeepActive = keepActive;
    if (ImGui::IsItemEdited())
        Bar().undoFromBar = false; // typed in the bar: its own undo again
    ImGui::SetItemTooltip("%s", keys);
    return enter;
}

static void DrawFindBar()
{
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        CloseFindBar();
        return;
    }
    ImGuiID findId = ImGui::GetID("##find"), replaceId = ImGui::GetID("##replace");
    bool inBar = ImGui::GetActiveID() == findId || ImGui::GetActiveID() == replaceId;
    if (inBar && ImGui::IsKeyPressed(ImGuiKey_Tab))
        Bar().carryFrames = 4;
    CarryTypedCharacters(inBar && !ImGui::IsKeyPressed(ImGuiKey_Tab));
    if (inBar && Bar().undoFromBar && io.KeyCtrl && !io.KeyAlt) {
        if (ImGui::IsKeyPressed(ImGuiKey_Z, false) && !io.KeyShift)
            TextViewUndo(ManuscriptView(), g_textBuffer, false);
        else if (ImGui::IsKeyPressed(ImGuiKey_Y, false) || (ImGui::IsKeyPressed(ImGuiKey_Z, false) && io.KeyShift))
            TextViewUndo(ManuscriptView(), g_textBuffer, true);
    }

    float fieldWidth = ImGui::GetContentRegionAvail().x * 0.5f;
    if (Bar().focusFind) {
        ImGui::SetKeyboardFocusHere();
        Bar().focusFind = false;
    }
    bool enter = BarField("##find", kFindHint, Bar().text, fieldWidth, kFindKeysTip);
    // Only the two fields are stops for Tab, so Tab goes from the search to the replacement and back.
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    ImGui::SameLine();
    ImGui::Checkbox(kFindWidthToggle, &Bar().options.width);
    ImGui::SetItemTooltip("%s", kFindWidthTip);
    ImGui::SameLine();
    ImGui::Checkbox(kFindCaseToggle, &Bar().options.caseless);
    ImGui::SetItemTooltip("%s", kFindCaseTip);
    ImGui::PopItemFlag();

    UpdateMatches();
    // Replacing takes a fresh press: a key held (or a frame late after a wait) repeats, and each replacement is
    // an edit of its own.
    bool freshEnter = ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
    bool replaceAll = enter && io.KeyCtrl && io.KeyAlt && freshEnter;
    if (enter && !(io.KeyCtrl && io.KeyAlt))
        GoToMatch(io.KeyShift ? -1 : +1);
    ImGui::SameLine();
    if (Bar().text.empty())
        ImGui::TextDisabled(" ");
    else if (Bar().found.empty())
        ImGui::TextDisabled("%s", kFindNoMatchText);
    else
        ImGui::TextDisabled(kFindPositionFormat, Bar().current + 1, static_cast<int>(Bar().found.size()));
    if (!Bar().replaceOpen)
        return;

    bool replaceEnter = BarField("##replace", kReplaceHint, Bar().replaceText, fieldWidth, kReplaceKeysTip);
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    ImGui::SameLine();
    ImGui::BeginDisabled(Bar().found.empty());
    bool one = ImGui::SmallButton(kReplaceButton);
    ImGui::SameLine();
    replaceEnter = replaceEnter && freshEnter;
    replaceAll = ImGui::SmallButton(kReplaceAllButton) || replaceAll || (replaceEnter && io.KeyCtrl && io.KeyAlt);
    ImGui::EndDisabled();
    ImGui::PopItemFlag();
    if (replaceAll)
        ReplaceAll();
    else if (one || replaceEnter)
        ReplaceCurrent();
    if (Bar().replacedCount >= 0) {
        ImGui::SameLine();
        ImGui::TextDisabled(kReplacedFormat, Bar().replacedCount);
    }
}

TextViewResult DrawManuscriptEditor(ImVec2 size, const std::vector<TextMark>& marks)
{
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_F))
        OpenFindBar(false);
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_H))
        OpenFindBar(true);
    if (Bar().open)
        DrawFindBar();
    if (!Bar().open || Bar().matchMarks.empty())
        return TextView("##source", ManuscriptView(), g_textBuffer, size, marks, TextViewFlags_OwnText);
    return TextView("##source", ManuscriptView(), g_textBuffer, size, marks, TextViewFlags_OwnText, &Bar().matchMarks);
}
