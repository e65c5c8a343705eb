#include "manuscript_editor.h"

#include "buffers.h"
#include "texts.h"

#include "text/find.h"
#include "text/utf8.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

static TextViewState g_view;

// The find bar: Ctrl+F opens it, Ctrl+H with the replacement field.
static bool g_findOpen = false, g_replaceOpen = false;
static bool g_focusFind = false;
static std::string g_findText, g_replaceText;
static FindOptions g_findOptions;
static size_t g_searchFrom = 0;          // a new search shows the first match from here on

// The matches of g_foundFor in the manuscript at doc.version g_foundVersion, and the current one.
static std::vector<FindMatch> g_found;
static std::string g_foundFor;
static FindOptions g_foundOptions;
static unsigned g_foundVersion = 0;
static bool g_foundValid = false;
static size_t g_currentAt = 0;           // where the current match begins, or the place the next one is looked for
static int g_current = -1;               // index into g_found; -1: none
static std::vector<TextMark> g_matchMarks;
static int g_replacedCount = -1;         // after すべて置換, until the search changes
static bool g_undoFromBar = false;       // the bar's last act replaced text: Ctrl+Z in it undoes that
static int g_carryFrames = 0;            // the keyboard is on its way to a field: characters typed meanwhile wait

TextViewState& ManuscriptView()
{
    return g_view;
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
    static size_t begin = 0, end = 0, count = 0;
    static unsigned version = ~0u;
    const Document& doc = g_view.doc;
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
    TextViewSync(g_view, g_textBuffer, 0); // a text opened or restored counts from this frame on
    ImGui::Text("%s", kManuscriptHeading);
    ImGui::SameLine();
    ImGui::TextDisabled(kCharacterCountFormat, WithThousands(g_view.doc.characters).c_str());
    if (HasSelection(g_view.doc)) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::TextDisabled(kSelectionCountFormat, WithThousands(SelectedCharacters()).c_str());
    }
}

static bool SameOptions(FindOptions a, FindOptions b)
{
    return a.width == b.width && a.caseless == b.caseless;
}

// The current match: the first at or after g_currentAt, round to the first.
static void PickCurrent()
{
    auto it = std::lower_bound(g_found.begin(), g_found.end(), g_currentAt,
                               [](const FindMatch& m, size_t at) { return m.begin < at; });
    g_current = g_found.empty() ? -1 : it == g_found.end() ? 0 : static_cast<int>(it - g_found.begin());
    ImU32 other = ImGui::GetColorU32(ImVec4(0.95f, 0.75f, 0.2f, 0.40f));
    ImU32 current = ImGui::GetColorU32(ImVec4(1.0f, 0.45f, 0.1f, 0.85f));
    g_matchMarks.clear();
    for (size_t i = 0; i < g_found.size(); ++i)
        g_matchMarks.push_back({g_found[i].begin, g_found[i].end, 0, int(i) == g_current ? current : other, 0,
                                false, false, -1});
}

// Selects the current match and puts it in the middle of the view.
static void ShowCurrent()
{
    if (g_current >= 0)
        TextViewSelect(g_view, g_found[g_current].begin, g_found[g_current].end, true);
}

// Finds again when the search or the manuscript changed: after an edit only around it.
static void UpdateMatches()
{
    bool sameSearch = g_foundValid && g_foundFor == g_findText && SameOptions(g_foundOptions, g_findOptions);
    if (sameSearch && g_foundVersion == g_view.doc.version)
        return;
    TextChange change;
    bool lost = true;
    if (sameSearch && TextViewChangesSince(g_view, g_foundVersion, change, lost)) {
        FindAfterChange(g_found, g_view.doc.text, g_findText, g_findOptions, change);
        if (g_currentAt >= change.oldEnd)
            g_currentAt = g_currentAt - change.oldEnd + change.newEnd;
        else if (g_currentAt > change.begin)
            g_currentAt = change.begin;
    } else {
        g_found = FindAll(g_view.doc.text, g_findText, g_findOptions);
        if (!sameSearch) {
            g_currentAt = g_searchFrom;
            g_replacedCount = -1;
        }
    }
    g_foundFor = g_findText;
    g_foundOptions = g_findOptions;
    g_foundVersion = g_view.doc.version;
    g_foundValid = true;
    PickCurrent();
    if (!sameSearch)
        ShowCurrent(); // as the writer types the search
}

static void GoToMatch(int step)
{
    if (g_found.empty())
        return;
    int n = static_cast<int>(g_found.size());
    g_currentAt = g_found[((g_current < 0 ? 0 : g_current) + step + n) % n].begin;
    g_searchFrom = g_currentAt;
    PickCurrent();
    ShowCurrent();
}

static void ReplaceCurrent()
{
    if (g_current < 0)
        return;
    FindMatch m = g_found[g_current];
    if (!TextViewReplace(g_view, g_textBuffer, {{m.begin, m.end, g_replaceText}}))
        return;
    UpdateMatches();
    g_currentAt = m.begin + g_replaceText.size(); // on after what was put in, which may hold the search itself
    PickCurrent();
    ShowCurrent();
    g_undoFromBar = true;
}

static void ReplaceAll()
{
    int count = static_cast<int>(g_found.size());
    if (count == 0 || !TextViewReplace(g_view, g_textBuffer, ReplaceEdits(g_found, g_replaceText)))
        return;
    g_replacedCount = count;
    g_undoFromBar = true;
    UpdateMatches();
}

// Ctrl+F / Ctrl+H: opens the bar (or goes back to it), the search field taking the keyboard.
static void OpenFindBar(bool replace)
{
    if (ImGui::GetActiveID() == ImGui::GetID("##source"))
        ImGui::ClearActiveID(); // the editor holds the keyboard while active: let the find field have it
    if (!g_findOpen)
        g_searchFrom = SelectionBegin(g_view.doc);
    g_findOpen = true;
    g_replaceOpen = g_replaceOpen || replace;
    g_focusFind = true;
    g_carryFrames = 4;
}

// Characters typed while the keyboard moves to a field (Ctrl+H, then the search at once; Tab, then the replacement)
// arrive when it is there rather than being lost on the way.
static void CarryTypedCharacters(bool fieldActive)
{
    ImGuiIO& io = ImGui::GetIO();
    if (fieldActive || g_carryFrames <= 0) {
        g_carryFrames = fieldActive ? 0 : g_carryFrames;
        return;
    }
    --g_carryFrames;
    for (ImWchar c : io.InputQueueCharacters)
        io.AddInputCharacter(c);
    io.InputQueueCharacters.resize(0);
}

static void CloseFindBar()
{
    g_findOpen = g_replaceOpen = false;
    g_undoFromBar = false;
    g_view.focus = true; // back to the text
}

// A field of the bar; true when Enter (also with Shift, or Ctrl+Alt) was pressed in it. The field keeps the keyboard
// after Enter (at once, so not a character typed next is lost).
static bool BarField(const char* id, const char* hint, std::string& text, float width, const char* keys)
{
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (g_undoFromBar)
        flags |= ImGuiInputTextFlags_NoUndoRedo; // Ctrl+Z is the manuscript's now
    ImGuiIO& io = ImGui::GetIO();
    bool keepActive = io.ConfigInputTextEnterKeepActive;
    io.ConfigInputTextEnterKeepActive = true;
    ImGui::SetNextItemWidth(width);
    bool enter = ImGui::InputTextWithHint(id, hint, &text, flags);
    io.ConfigInputTextEnterKeepActive = keepActive;
    if (ImGui::IsItemEdited())
        g_undoFromBar = false; // typed in the bar: its own undo again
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
        g_carryFrames = 4;
    CarryTypedCharacters(inBar && !ImGui::IsKeyPressed(ImGuiKey_Tab));
    if (inBar && g_undoFromBar && io.KeyCtrl && !io.KeyAlt) {
        if (ImGui::IsKeyPressed(ImGuiKey_Z, false) && !io.KeyShift)
            TextViewUndo(g_view, g_textBuffer, false);
        else if (ImGui::IsKeyPressed(ImGuiKey_Y, false) || (ImGui::IsKeyPressed(ImGuiKey_Z, false) && io.KeyShift))
            TextViewUndo(g_view, g_textBuffer, true);
    }

    float fieldWidth = ImGui::GetContentRegionAvail().x * 0.5f;
    if (g_focusFind) {
        ImGui::SetKeyboardFocusHere();
        g_focusFind = false;
    }
    bool enter = BarField("##find", kFindHint, g_findText, fieldWidth, kFindKeysTip);
    // Only the two fields are stops for Tab, so Tab goes from the search to the replacement and back.
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    ImGui::SameLine();
    ImGui::Checkbox(kFindWidthToggle, &g_findOptions.width);
    ImGui::SetItemTooltip("%s", kFindWidthTip);
    ImGui::SameLine();
    ImGui::Checkbox(kFindCaseToggle, &g_findOptions.caseless);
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
    if (g_findText.empty())
        ImGui::TextDisabled(" ");
    else if (g_found.empty())
        ImGui::TextDisabled("%s", kFindNoMatchText);
    else
        ImGui::TextDisabled(kFindPositionFormat, g_current + 1, static_cast<int>(g_found.size()));
    if (!g_replaceOpen)
        return;

    bool replaceEnter = BarField("##replace", kReplaceHint, g_replaceText, fieldWidth, kReplaceKeysTip);
    ImGui::PushItemFlag(ImGuiItemFlags_NoTabStop, true);
    ImGui::SameLine();
    ImGui::BeginDisabled(g_found.empty());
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
    if (g_replacedCount >= 0) {
        ImGui::SameLine();
        ImGui::TextDisabled(kReplacedFormat, g_replacedCount);
    }
}

TextViewResult DrawManuscriptEditor(ImVec2 size, const std::vector<TextMark>& marks)
{
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_F))
        OpenFindBar(false);
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_H))
        OpenFindBar(true);
    if (g_findOpen)
        DrawFindBar();
    if (!g_findOpen || g_matchMarks.empty())
        return TextView("##source", g_view, g_textBuffer, size, marks, 0);
    static std::vector<TextMark> all;
    all = marks;
    all.insert(all.end(), g_matchMarks.begin(), g_matchMarks.end());
    return TextView("##source", g_view, g_textBuffer, size, all, 0);
}
