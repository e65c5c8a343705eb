#pragma once
#include "client/generation_settings.h"

#include <string>

// Creates the GUI context: keyboard navigation, the model setting's place in imgui.ini, the style.
void CreateScreenContext();

// Declares the whole screen: header with the settings button, the settings dialog, and the two panes.
// Called once per frame between ImGui::NewFrame and ImGui::Render.
void DrawMainWindow();

// The settings dialog's content, while it is open (called by DrawMainWindow).
void DrawSettingsDialog();
// What the dialog's last model listing said of a model (its thinking and limits); unknown when it was not listed.
ModelTraits ListedModelTraits(const std::string& model);

// A line across the top of the window about the fonts (none that draws Japanese was found); null for none.
void SetFontNotice(const char* text);
