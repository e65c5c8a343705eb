#include "frame_pacing.h"

#include "screen/actions/local_findings.h"
#include "screen/actions/manuscript_files.h"
#include "screen/state/check_worker.h"
#include "screen/leaves/text_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using Clock = std::chrono::steady_clock;

static int g_settleFrames = 3;
static Clock::time_point g_liveUntil; // tooltips and hover effects appear a moment after the mouse stops

void InputArrived()
{
    g_settleFrames = 3;
    g_liveUntil = Clock::now() + std::chrono::milliseconds(600);
}

void FrameDrawn()
{
    if (g_settleFrames > 0)
        --g_settleFrames;
}

// Seconds until the text caret turns on or off; negative when no caret blinks.
static double UntilCaretBlinks()
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiInputTextState* state = ImGui::GetInputTextState(g.ActiveId);
    if (!state || !g.IO.ConfigInputTextCursorBlink)
        return TextViewSecondsUntilCaretBlinks(); // the editor's own caret, when it is the one being typed in
    double anim = state->CursorAnim; // on until 0, then on for 0.8 s and off for 0.4 s of every 1.2 s
    if (anim < 0.0)
        return 0.8 - anim;
    double phase = std::fmod(anim, 1.2);
    return phase < 0.8 ? 0.8 - phase : 1.2 - phase;
}

int MillisecondsUntilNextFrame()
{
#ifdef BREVITA_CONTINUOUS_LOOP
    return 0; // the benchmark's reference: a frame every turn
#endif
    if (g_settleFrames > 0 || !ImGui::GetCurrentContext()->InputEventsQueue.empty())
        return 0;
    double wait = UntilCaretBlinks();
    auto sooner = [&wait](double seconds) { wait = (wait < 0.0) ? seconds : std::min(wait, seconds); };
    if (Clock::now() < g_liveUntil)
        sooner(1.0 / 60.0); // at the display's pace, also where vsync is missing
    if (CheckRunning())
        sooner(1.0 - std::fmod(CheckElapsedSeconds(), 1.0)); // the notice's clock
    if (double draft = SecondsUntilDraftHandOver(); draft >= 0.0)
        sooner(draft); // edits the draft writer is to be handed before it writes
    if (double whole = SecondsUntilWholeLocalCheck(); whole >= 0.0)
        sooner(whole); // the whole text checked again once the typing pauses
    return wait < 0.0 ? -1 : static_cast<int>(std::ceil(wait * 1000.0)) + 1;
}
