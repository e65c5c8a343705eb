/*
 * Caches the laid-out form of g_feedbackBuffer and draws it read-only, rebuilding when the text
 * differs from the cached copy or a renderer was just set.
 */
#include "advice_view.h"

#include "buffers.h"

static AdviceRenderer g_renderer = nullptr;
static TextViewState g_view;
static AdviceDisplay g_display;
static std::string g_rendered;  // the advice g_display was made from
static bool g_renderedOnce = false;

void SetAdviceRenderer(AdviceRenderer renderer)
{
    g_renderer = renderer;
    // The cached display came from the previous renderer, so the next draw must rebuild it even
    // for unchanged text.
    g_renderedOnce = false;
}

TextViewResult DrawAdviceView(ImVec2 size)
{
    // The flag matters for an empty first text, which would equal the initial g_rendered.
    if (!g_renderedOnce || g_rendered != g_feedbackBuffer) {
        g_rendered = g_feedbackBuffer;
        if (g_renderer) {
            g_display = g_renderer(g_rendered);
        } else {
            g_display.text = g_rendered;
            g_display.marks.clear();
            g_display.indents.clear();
            g_display.scaled.clear();
        }
        g_view.wholeCopy = g_rendered;
        TextViewSetIndents(g_view, g_display.indents);
        TextViewSetScaled(g_view, g_display.scaled);
        g_renderedOnce = true;
    }
    return TextView("##feedback", g_view, g_display.text, size, g_display.marks, TextViewFlags_ReadOnly);
}
