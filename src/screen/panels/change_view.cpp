/*
 * Draws the diff between the manuscript and a chosen base, and turns clicks into calls such as
 * ShowChanges, ChooseChangeBase, SelectChange and RevertChange; no diff is computed here. Each
 * frame reads the job from LastChanges(), which is null until there is something to show and may
 * lag behind the text. A lagging job is still drawn, but ChangesCurrent() then being false
 * disables its reverts and its list rows. The switch and the view share CurrentScreen().changes:
 * whether the view is shown, the base, the selected change and a pending scroll.
 */
#include "change_view.h"

#include "screen/actions/change_review.h"
#include "screen/leaves/style.h"
#include "screen/leaves/texts.h"
#include "screen/state/change_job.h"

#include "text/utf8.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

static ChangeView& View()
{
    return CurrentScreen().changes;
}

static bool ChosenButton(const char* label, bool chosen)
{
    // Push and pop test the same by-value `chosen`, so the style stack stays balanced.
    if (chosen)
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    bool clicked = ImGui::SmallButton(label);
    if (chosen)
        ImGui::PopStyleColor();
    return clicked;
}

void DrawChangeSwitch()
{
    if (View().shown) {
        ImGui::AlignTextToFramePadding();
        if (ChosenButton(kAdviceTab, false))
            ShowChanges(false);
        ImGui::SameLine();
    }
    char label[96];
    const ChangeJob* r = LastChanges();
    if (r)
        std::snprintf(label, sizeof label, kChangesTabFormat, int(r->changes.size()));
    else
        std::snprintf(label, sizeof label, "%s", kChangesTab);
    // ImGui takes the ID from "###changes" alone, so the button stays the same item when the count
    // in its label changes, even between press and release.
    if (ChosenButton((std::string(label) + "###changes").c_str(), View().shown))
        ShowChanges(true);
}

// A stretch as the list names it: line breaks as ↵, a long one cut after `limit` characters.
static std::string Excerpt(const std::string& s, size_t begin, size_t end, size_t limit = 24)
{
    std::string out;
    size_t count = 0;
    for (size_t p = begin, next; p < end; p = next) {
        // With the default limit, 24 characters are copied and a 25th adds only the "…".
        if (count++ == limit) {
            out += "…";
            break;
        }
        // A step that would pass `end` stops there, so the excerpt never takes text from beyond
        // the change.
        next = std::min(NextCaretStop(s, p), end);
        if (s[p] == '\n' || s[p] == '\r')
            out += "↵";
        else
            out.append(s, p, next - p);
    }
    return out;
}

static std::string ChangeLine(const ChangeJob& r, const DiffChange& c)
{
    char line[32];
    std::snprintf(line, sizeof line, kChangeLineFormat, int(c.textLine));
    // The two ranges index different strings: base offsets go with *r.base, text offsets with
    // r.text.
    std::string was = Excerpt(*r.base, c.baseBegin, c.baseEnd), now = Excerpt(r.text, c.textBegin, c.textEnd);
    std::string what = std::string(line) + "  ";
    // Excerpt puts something out for every step, line breaks included, so an empty result means an
    // empty range: nothing in the base is an addition, nothing in the text a deletion.
    if (was.empty())
        return what + kAddedText + " 「" + now + "」";
    if (now.empty())
        return what + "「" + was + "」 " + kDeletionText;
    return what + "「" + was + "」 → 「" + now + "」";
}

static void DrawBaseChoice(bool current)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", kChangeBaseLabel);
    struct Choice {
        ChangeBase base;
        const char* label;
    };
    for (Choice c : {Choice{ChangeBase::Opened, kChangeBaseOpened}, Choice{ChangeBase::Saved, kChangeBaseSaved},
                     Choice{ChangeBase::BeforeCheck, kChangeBaseBeforeCheck}}) {
        // A spacing of -1 is ImGui's default gap, after the label; 0 then joins the three buttons
        // into one strip.
        ImGui::SameLine(0.0f, c.base == ChangeBase::Opened ? -1.0f : 0.0f);
        ImGui::BeginDisabled(c.base == ChangeBase::BeforeCheck && !View().checkedKnown);
        // The button comes first in the condition so that it is drawn for the chosen base too;
        // clicking that one again does nothing.
        if (ChosenButton(c.label, View().base == c.base) && View().base != c.base)
            ChooseChangeBase(c.base);
        ImGui::EndDisabled();
    }
    const ChangeJob* r = LastChanges();
    float width = ImGui::CalcTextSize(kRevertAllChangesButton).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    ImGui::SameLine();
    // Too narrow for the whole button: it goes to a line of its own. Either way it is then pushed
    // to the right edge: with 300 left and a width of 120 the cursor moves by 180.
    if (ImGui::GetContentRegionAvail().x < width)
        ImGui::NewLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width);
    ImGui::BeginDisabled(!current || !r || r->changes.empty());
    if (ImGui::SmallButton(kRevertAllChangesButton))
        RevertAllChanges();
    ImGui::EndDisabled();
}

static void DrawChangeList(const ChangeJob& r, bool current)
{
    float row = ImGui::GetFrameHeightWithSpacing();
    ChangeView& v = View();
    // The request is used up by one frame, so the user can scroll away afterwards; while nothing
    // is selected (-1) it stays pending. A row already in view leaves the scroll position alone.
    if (v.scrollToCurrent && v.current >= 0) {
        float y = float(v.current) * row, top = ImGui::GetScrollY(), height = ImGui::GetWindowHeight();
        if (y < top || y + row > top + height)
            ImGui::SetScrollY(y - height * 0.5f);
        v.scrollToCurrent = false;
    }
    ImGuiListClipper clipper; // a thousand changes: only the rows in view are made
    clipper.Begin(int(r.changes.size()), row);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
            ImGui::PushID(i);
            ImGui::BeginDisabled(!current); // the text moved on: the next diff comes in a moment
            std::string suffix = "##change" + std::to_string(i); // each button found by its label
            if (ImGui::SmallButton((kRevertChangeButton + suffix).c_str()))
                RevertChange(i);
            ImGui::SameLine();
            if (ImGui::Selectable((ChangeLine(r, r.changes[size_t(i)]) + suffix + "item").c_str(), v.current == i))
                SelectChange(i);
            ImGui::EndDisabled();
            ImGui::PopID();
        }
}

void DrawChangeView(ImVec2 size)
{
    ImGui::BeginChild("##changeview", size);
    bool current = ChangesCurrent();
    DrawBaseChoice(current);
    // Fetched after DrawBaseChoice, whose clicks run actions, so that no pointer from before them
    // is used below.
    const ChangeJob* r = LastChanges();
    if (!r) {
        ImGui::TextDisabled("%s", kComparingText);
    } else if (r->changes.empty()) {
        ImGui::TextDisabled("%s", kNoChangesText);
    } else {
        // The list gets 40% of the height left, but at least three rows: with rows of 25, 500
        // gives it 200, and 100 gives it 75 rather than 40. The diff takes the rest through the
        // negative height.
        float list = std::max(ImGui::GetContentRegionAvail().y * 0.4f, ImGui::GetFrameHeightWithSpacing() * 3.0f);
        ChangeJob& shown = *View().result; // the view holds this one's text (see HoldInView)
        TextViewResult diff = TextView("##changes", View().view, shown.shown, ImVec2(-FLT_MIN, -list), shown.marks,
                                       TextViewFlags_ReadOnly | TextViewFlags_OwnText);
        // A mark's index is used as the change's index, the same number the list passes to
        // SelectChange.
        if (diff.clickedMark >= 0)
            SelectChange(diff.clickedMark);
        ImGui::BeginChild("##changelist", ImVec2(-FLT_MIN, -FLT_MIN));
        DrawChangeList(*r, current);
        ImGui::EndChild();
    }
    ImGui::EndChild();
}
