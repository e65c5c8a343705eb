#pragma once

// Adds an 18-pixel Japanese font to the current context's atlas, with a symbol font merged in for the
// headings' ⚙ 📝 🤖. Glyphs load on demand, so every character the user types is drawn. Without any font
// the library's default font stands.
void LoadFonts();
