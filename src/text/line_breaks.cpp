#include "line_breaks.h"

std::string NormalizeLineBreaks(const std::string& text)
{
    if (text.find('\r') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            out += '\n'; // a lone CR (old Mac text, some clipboards) is a line break too
    }
    return out;
}
