#pragma once

// The dark blue-grey look: rounded frames and buttons, wider padding and spacing. Needs a current context.
void SetupImGuiStyle();
