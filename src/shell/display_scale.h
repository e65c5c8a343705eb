#pragma once

// The screen's scale factor: 1 on a 96-dpi display, 2 on one of 192 dpi. Fonts are drawn at the scaled size and all
// sizes and paddings grow with it, so text stays sharp.

// The scale for the display the window opens on (after the platform's window system is up): BREVITA_SCALE when it
// is set, else what the display reports.
float DisplayScale();

// BREVITA_SCALE's value: a number from 0.5 to 4, or 0 when it is unset or not such a number.
float ScaleOverride(const char* value);

// The scale for a display's dots per inch, in steps of a quarter, from 1 to 4; 1 when the dpi is unknown (0 or less).
float ScaleForDpi(float dpi);
