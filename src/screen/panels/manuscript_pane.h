#pragma once
#include "screen/leaves/text_view.h"

// The manuscript pane: its heading with the character count, the find bar (Ctrl+F) and the editor ("##source") on
// g_textBuffer.

// The heading line: the pane's title and the count of characters (line breaks not counted).
void DrawManuscriptHeading();

// The find bar when open, then the editor with `marks` (and the find bar's matches) over the text.
TextViewResult DrawManuscriptEditor(ImVec2 size, const std::vector<TextMark>& marks);
