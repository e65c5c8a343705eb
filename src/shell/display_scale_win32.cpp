// The display scale on Windows: the dpi of the monitor the window opens on (the manifest makes the program
// per-monitor aware, so Windows reports it unscaled). Moving to another monitor is followed through WM_DPICHANGED.
#include "display_scale.h"

#include <imgui.h>
#include <imgui_impl_win32.h>
#include <windows.h>

#include <cstdlib>

float DisplayScale()
{
    float scale = ScaleOverride(std::getenv("BREVITA_SCALE"));
    if (scale > 0.0f)
        return scale;
    POINT corner = {100, 100}; // where the window opens
    HMONITOR monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY);
    return ScaleForDpi(96.0f * ImGui_ImplWin32_GetDpiScaleForMonitor(monitor));
}
