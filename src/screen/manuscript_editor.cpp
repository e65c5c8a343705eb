#include "manuscript_editor.h"

#include "buffers.h"
#include "texts.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>

static TextViewState g_view;
static bool g_findOpen = false;
static bool g_focusFind = false;
static std::string g_findText;
static std::vector<TextMark> g_matches;
static std::string g_matchedText; // the search g_matches belong to ...
static unsigned g_matchedVersion = ~0u; // ... and the manuscript's version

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

void DrawManuscriptHeading()
{
    TextViewSync(g_view, g_textBuffer, 0); // a text opened or restored counts from this frame on
    ImGui::Text("%s", kManuscriptHeading);
    ImGui::SameLine();
    ImGui::TextDisabled(kCharacterCountFormat, WithThousands(g_view.doc.characters).c_str());
}

static void FindMatches()
{
    if (g_matchedText == g_findText && g_matchedVersion == g_view.doc.version)
        return;
    g_matchedText = g_findText;
    g_matchedVersion = g_view.doc.version;
    g_matches.clear();
    if (g_findText.empty())
        return;
    ImU32 colour = ImGui::GetColorU32(ImVec4(0.95f, 0.75f, 0.2f, 0.45f));
    const std::string& text = g_view.doc.text;
    for (size_t at = text.find(g_findText); at != std::string::npos; at = text.find(g_findText, at + g_findText.size()))
        g_matches.push_back({at, at + g_findText.size(), 0, colour, 0, false, false, -1});
}

// Selects the next match after the selection (or the one before it).
static void GoToMatch(bool backwards)
{
    if (g_matches.empty())
        return;
    const Document& doc = g_view.doc;
    const TextMark* found = nullptr;
    if (backwards) {
        for (auto it = g_matches.rbegin(); it != g_matches.rend() && !found; ++it)
            if (it->begin < SelectionBegin(doc))
                found = &*it;
        found = found ? found : &g_matches.back();
    } else {
        for (const TextMark& m : g_matches)
            if (!found && m.begin >= SelectionEnd(doc) && !(m.begin == SelectionBegin(doc) && HasSelection(doc)))
                found = &m;
        found = found ? found : &g_matches.front();
    }
    TextViewSelect(g_view, found->begin, found->end);
}

static void DrawFindBar()
{
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        g_findOpen = false;
        return;
    }
    if (g_focusFind) {
        ImGui::SetKeyboardFocusHere();
        g_focusFind = false;
    }
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.5f);
    bool enter = ImGui::InputTextWithHint("##find", kFindHint, &g_findText, ImGuiInputTextFlags_EnterReturnsTrue);
    FindMatches();
    if (enter) {
        GoToMatch(ImGui::GetIO().KeyShift);
        ImGui::SetKeyboardFocusHere(-1); // stay in the field for the next Enter
    }
    ImGui::SameLine();
    ImGui::TextDisabled(kFindCountFormat, static_cast<int>(g_matches.size()));
}

TextViewResult DrawManuscriptEditor(ImVec2 size, const std::vector<TextMark>& marks)
{
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_F)) {
        if (ImGui::GetActiveID() == ImGui::GetID("##source"))
            ImGui::ClearActiveID(); // the editor holds the keyboard while active: let the find field have it
        g_findOpen = true;
        g_focusFind = true;
    }
    if (g_findOpen)
        DrawFindBar();
    if (!g_findOpen || g_matches.empty())
        return TextView("##source", g_view, g_textBuffer, size, marks, 0);
    static std::vector<TextMark> all;
    all = marks;
    all.insert(all.end(), g_matches.begin(), g_matches.end());
    return TextView("##source", g_view, g_textBuffer, size, all, 0);
}
