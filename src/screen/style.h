#pragma once

// The dark blue-grey look, unscaled: rounded frames and buttons, wider padding and spacing. Needs a current context.
void SetupImGuiStyle();

// The screen's scale factor (1 on a 96-dpi display). Sizes the screen sets itself are multiplied by it.
extern float g_uiScale;

// Scales the whole style and the fonts (drawn at the scaled size, so they stay sharp) by `scale`, from the unscaled
// look; may be called again when the window moves to a display of another scale. Between frames only.
void SetUiScale(float scale);
