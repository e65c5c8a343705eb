#include "advice_pane.h"

#include "screen/leaves/style.h"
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
    bool rendered = !pane.renderedOnce || pane.rendered != g_feedbackBuffer;
    if (rendered) {
        pane.rendered = g_feedbackBuffer;
        if (pane.renderer) {
            pane.unplaced = pane.renderer(pane.rendered);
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
