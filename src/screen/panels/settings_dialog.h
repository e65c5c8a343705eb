#pragma once

// The settings dialog's content, while it is open: the key (with a connection test), the model, the thinking, the
// local rules and the team's dictionaries; 保存して閉じる takes them over.
void DrawSettingsDialog();
