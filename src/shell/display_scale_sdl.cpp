// The display scale on Linux: the desktop's Xft.dpi (what GNOME, KDE and Xfce set for their scale), else the dpi SDL
// measures for the display.
#include "display_scale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>

// Xft.dpi from the X server's resource database; 0 when it is not set.
static float XftDpi()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0.0f;
    float dpi = 0.0f;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = std::strtof(value.addr, nullptr);
        XrmDestroyDatabase(database);
    }
    XCloseDisplay(display);
    return dpi;
}

float DisplayScale()
{
    float scale = ScaleOverride(std::getenv("BREVITA_SCALE"));
    if (scale > 0.0f)
        return scale;
    float dpi = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 ? XftDpi() : 0.0f;
    if (dpi <= 0.0f && SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0)
        dpi = 0.0f;
    return ScaleForDpi(dpi);
}
