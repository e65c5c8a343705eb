// The platform-independent half of the display scale: the override and the rounding of a display's dpi.
#include "display_scale.h"

#include <cmath>
#include <cstdlib>

float ScaleOverride(const char* value)
{
    if (!value || !*value)
        return 0.0f;
    char* end = nullptr;
    float scale = std::strtof(value, &end);
    while (*end == ' ')
        end++;
    if (*end != '\0' || !(scale >= 0.5f && scale <= 4.0f)) // also refuses nan
        return 0.0f;
    return scale;
}

float ScaleForDpi(float dpi)
{
    if (!(dpi > 0.0f))
        return 1.0f;
    // Desktops offer scales in steps of 25 %; a display's own measure (its size in millimetres) is rarely exact.
    float scale = std::round(dpi / 96.0f * 4.0f) / 4.0f;
    return scale < 1.0f ? 1.0f : scale > 4.0f ? 4.0f : scale;
}
