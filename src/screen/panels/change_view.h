#pragma once
#include <imgui.h>

// 変更の確認 beside the advice: the switch in the advice pane's heading, and the view itself.

// 「変更の確認 (N)」 after the advice's own buttons; while the view is shown, 「アドバイス」 before it, to go back.
void DrawChangeSwitch();

// The base to compare with, 「すべて元に戻す」, the diff in the manuscript's font and wrapping, and the list of
// changes with 「元に戻す」 on each.
void DrawChangeView(ImVec2 size);
