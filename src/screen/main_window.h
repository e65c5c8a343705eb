#pragma once

// Creates the GUI context: keyboard navigation, the model setting's place in imgui.ini, the style.
void CreateScreenContext();

// Declares the whole screen: header with the settings button, the settings dialog, and the two panes.
// Called once per frame between ImGui::NewFrame and ImGui::Render.
void DrawMainWindow();

// The settings dialog's content, while it is open (called by DrawMainWindow).
void DrawSettingsDialog();

// A line across the top of the window about the fonts (none that draws Japanese was found); null for none.
void SetFontNotice(const char* text);
