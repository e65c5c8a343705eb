#include "advice_pane.h"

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

TextViewResult DrawAdviceView(ImVec2 size)
{
    if (!Pane().renderedOnce || Pane().rendered != g_feedbackBuffer) {
        Pane().rendered = g_feedbackBuffer;
        if (Pane().renderer) {
            Pane().display = Pane().renderer(Pane().rendered);
        } else {
            Pane().display.text = Pane().rendered;
            Pane().display.marks.clear();
            Pane().display.indents.clear();
            Pane().display.scaled.clear();
        }
        Pane().view.wholeCopy = Pane().rendered;
        TextViewSetIndents(Pane().view, Pane().display.indents);
        TextViewSetScaled(Pane().view, Pane().display.scaled);
        Pane().renderedOnce = true;
    }
    return TextView("##feedback", Pane().view, Pane().display.text, size, Pane().display.marks, TextViewFlags_ReadOnly);
}
