#pragma once

// The header's file buttons and notices, the shortcuts (Ctrl+O, Ctrl+S, Ctrl+Shift+S), the chooser and the
// questions. Call once per frame inside the main window, after UpdateFiles.
void DrawFileBar();
