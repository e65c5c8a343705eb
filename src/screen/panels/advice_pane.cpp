#include "advice_pane.h"

#include "screen/leaves/style.h"
#include "screen/state/check_worker.h"
#include "screen/state/screen_state.h"

static AdvicePane& Pane()
{
    return CurrentScreen().advice;
}

void SetAdviceRenderer(AdviceRenderer renderer)
{
    Pane().renderer = renderer;
    Pane().renderedOnce = false;
}

// While the advice streams in, a table whose delimiter row has not arrived would show as a line of pipes and then
// turn into a grid: its lines wait until they are the one or the other. How much of the advice to show.
static size_t ShownWhileStreaming(const std::string& advice)
{
    size_t run = std::string::npos; // the first of the trailing lines that start with '|'
    int complete = 0;               // how many of them end in a line break
    for (size_t line = 0; line < advice.size();) {
        size_t end = advice.find('\n', line);
        size_t first = advice.find_first_not_of(" \t", line);
        bool pipe = first < advice.size() && first < end && advice[first] == '|';
        if (!pipe) {
            run = std::string::npos;
            complete = 0;
        } else if (run == std::string::npos) {
            run = line;
        }
        if (pipe && end != std::string::npos)
            ++complete;
        line = end == std::string::npos ? advice.size() : end + 1;
    }
    return run != std::string::npos && complete < 2 ? run : advice.size();
}

// The tables as grids for the width and text size the view draws at: its width as last laid out (before the first
// frame, as far as the size tells), so a new width shows from the frame after.
static void PlaceTables(AdvicePane& pane, ImVec2 size, bool rendered)
{
    ImGui::PushFont(nullptr, PaneTextSize());
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = pane.view.layout.width > 0.0f ? pane.view.layout.width
                  : (size.x > 0.0f ? size.x : ImGui::GetContentRegionAvail().x + size.x) -
                        style.FramePadding.x * 2.0f - style.ScrollbarSize - style.ChildBorderSize * 2.0f;
    float fontSize = ImGui::GetFontSize();
    bool stale = !pane.unplaced.tables.empty() && (pane.display.gridWidth != width || pane.display.gridFontSize != fontSize);
    if (rendered || stale) {
        ImFontBaked* baked = ImGui::GetFontBaked();
        pane.display = PlaceAdviceTables(pane.unplaced, width, fontSize,
                                         [baked](char32_t c) { return baked->GetCharAdvance(static_cast<ImWchar>(c)); });
        TextViewSetIndents(pane.view, pane.display.indents);
        TextViewSetScaled(pane.view, pane.display.scaled);
    }
    ImGui::PopFont();
}

TextViewResult DrawAdviceView(ImVec2 size)
{
    AdvicePane& pane = Pane();
    bool rendered = !pane.renderedOnce || pane.rendered != g_feedbackBuffer || (pane.heldBack && !CheckRunning());
    if (rendered) {
        pane.rendered = g_feedbackBuffer;
        if (pane.renderer) {
            size_t shown = CheckRunning() ? ShownWhileStreaming(pane.rendered) : pane.rendered.size();
            pane.heldBack = shown < pane.rendered.size();
            pane.unplaced = pane.renderer(pane.heldBack ? pane.rendered.substr(0, shown) : pane.rendered);
        } else {
            pane.unplaced = AdviceDisplay();
            pane.unplaced.text = pane.rendered;
        }
        pane.view.wholeCopy = pane.rendered;
        pane.renderedOnce = true;
    }
    PlaceTables(pane, size, rendered);
    if (!pane.view.drawOver) {
        pane.view.drawOver = [](ImDrawList* draw, ImVec2 origin) {
            DrawAdviceGrids(Pane().unplaced, Pane().display, Pane().view, draw, origin);
        };
        pane.view.copyAs = [](size_t begin, size_t end) {
            return CopiedAdviceText(Pane().unplaced, Pane().display, Pane().rendered, begin, end);
        };
    }
    return TextView("##feedback", pane.view, pane.display.text, size, pane.display.marks, TextViewFlags_ReadOnly);
}
