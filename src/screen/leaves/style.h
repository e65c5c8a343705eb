#pragma once
#include <string>

// The dark blue-grey look, unscaled: rounded frames and buttons, wider padding and spacing. Needs a current context.
void SetupImGuiStyle();

// The screen's scale factor (1 on a 96-dpi display). Sizes the screen sets itself are multiplied by it.
extern float g_uiScale;

// Scales the whole style and the fonts (drawn at the scaled size, so they stay sharp) by `scale`, from the unscaled
// look; may be called again when the window moves to a display of another scale. Between frames only.
void SetUiScale(float scale);

// The size of the panes' text, unscaled: the usual 18 pixels, or one of 8 steps above or below it that the writer
// chose (10 to 40 pixels). Drawn on top of the display scale; kept in imgui.ini as FontSize=.
float PaneTextSize();
// Ctrl+Plus (also Ctrl+= and Ctrl+; for a Japanese keyboard's +) / Ctrl+Minus / Ctrl+0 and Ctrl+wheel. Once a frame.
void HandleTextSizeKeys();
// One step larger (+1) or smaller (-1), or back to 18 (0); false at either end.
bool StepTextSize(int step);
// imgui.ini's line, and reading it back (true when the line was FontSize=).
bool ReadTextSizeSetting(const char* line);
std::string TextSizeSetting();
