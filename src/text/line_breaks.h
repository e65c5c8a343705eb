#pragma once
#include <string>

// The editor's text has one line break, LF; a file's own (CR LF) is put back on save. Text entering the editor from
// elsewhere (the clipboard, a drop, an input method, a suggestion) may carry CR LF or a lone CR: it takes LF.
std::string NormalizeLineBreaks(const std::string& text);
