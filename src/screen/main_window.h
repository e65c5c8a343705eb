#pragma once
#include "screen/state/screen_state.h"

// Creates the GUI context with `state` as the current screen state: keyboard navigation, the settings' place in
// imgui.ini, the style. The caller owns `state` and keeps it until after the context is destroyed.
void CreateScreenContext(ScreenState& state);

// Declares the whole screen: header with the settings button, the settings dialog, and the two panes.
// Called once per frame between ImGui::NewFrame and ImGui::Render.
void DrawMainWindow(ScreenState& state);

// A line across the top of the window about the fonts (none that draws Japanese was found); null for none.
void SetFontNotice(const char* text);
