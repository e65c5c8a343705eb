#include "file_name.h"

#include "utf8.h"

#include <md4c.h>

#include <cstring>

namespace {

// What one pass of the parser saw: the first heading's text and the first paragraph's, and whether it is Markdown.
struct Seen {
    bool markdown = false;
    int in = 0; // 1: inside the first heading, 2: inside the first paragraph (or list item)
    std::string heading, paragraph;
    bool headingDone = false, paragraphDone = false;
};

int EnterBlock(MD_BLOCKTYPE type, void* detail, void* user)
{
    Seen& s = *static_cast<Seen*>(user);
    if (type == MD_BLOCK_H || type == MD_BLOCK_UL || type == MD_BLOCK_OL ||
        (type == MD_BLOCK_CODE && static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->fence_char))
        s.markdown = true;
    if (type == MD_BLOCK_H && !s.headingDone)
        s.in = 1;
    else if ((type == MD_BLOCK_P || type == MD_BLOCK_LI) && !s.paragraphDone && s.in == 0)
        s.in = 2; // a tight list's item has no paragraph of its own
    return 0;
}

int LeaveBlock(MD_BLOCKTYPE type, void*, void* user)
{
    Seen& s = *static_cast<Seen*>(user);
    if (type == MD_BLOCK_H && s.in == 1)
        s.headingDone = true, s.in = 0;
    else if ((type == MD_BLOCK_P || type == MD_BLOCK_LI) && s.in == 2)
        s.paragraphDone = true, s.in = 0;
    return s.headingDone ? 1 : 0; // a heading is all it takes, and it makes the text Markdown
}

int EnterSpan(MD_SPANTYPE type, void*, void* user)
{
    if (type == MD_SPAN_CODE)
        static_cast<Seen*>(user)->markdown = true;
    return 0;
}

int LeaveSpan(MD_SPANTYPE, void*, void*) { return 0; }

int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user)
{
    Seen& s = *static_cast<Seen*>(user);
    if (s.in == 0)
        return 0;
    std::string& out = s.in == 1 ? s.heading : s.paragraph;
    if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR)
        out += '\n';
    else if (type != MD_TEXT_NULLCHAR) // inline HTML too: "<f>" is what the writer wrote
        out.append(text, size);
    return 0;
}

bool IsReservedOnWindows(const std::string& stem)
{
    std::string upper;
    for (char c : stem.substr(0, stem.find('.')))
        upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    for (const char* name : {"CON", "PRN", "AUX", "NUL"})
        if (upper == name)
            return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// Whether every code point of a character (with its marks) may stand in a file name: no control, none of the
// characters Windows reserves, no stray byte.
bool Allowed(const std::string& c)
{
    for (size_t at = 0; at < c.size();) {
        char32_t decoded;
        int length = DecodeUtf8(c.data(), c.size(), at, &decoded);
        unsigned char first = static_cast<unsigned char>(c[at]);
        if (first < 0x20 || first == 0x7F || (first < 0x80 && std::strchr("\\/:*?\"<>|", c[at])) ||
            (first >= 0x80 && length == 1))
            return false;
        at += size_t(length);
    }
    return true;
}

// A title as a file's stem: its first line (up to the sentence's end, for a paragraph), no character a file system
// refuses, at most 40 characters (never cut inside one), no dot or space at either end, no device name.
std::string Stem(const std::string& title, bool toSentenceEnd)
{
    static const char* const kEnds[] = {"。", "！", "？"};
    std::string out;
    size_t characters = 0;
    for (size_t at = 0; at < title.size() && characters < 40;) {
        size_t next = NextCaretStop(title, at);
        std::string c = title.substr(at, next - at);
        at = next;
        if (c == "\n" || c == "\r\n" || c == "\r") {
            if (!out.empty())
                break;
            continue;
        }
        if (toSentenceEnd && (c == kEnds[0] || c == kEnds[1] || c == kEnds[2]))
            break;
        if (c == "\t" || c == "\xE3\x80\x80") // an ideographic space too
            c = " ";
        else if (!Allowed(c))
            c = "_";
        if (c == " " && (out.empty() || out.back() == ' '))
            continue;
        out += c;
        characters++;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    while (!out.empty() && out[0] == '.')
        out.erase(0, 1);
    if (IsReservedOnWindows(out))
        out.insert(0, "_");
    return out;
}

} // namespace

std::string ProposedFileName(const std::string& manuscript)
{
    Seen seen;
    MD_PARSER parser = {};
    parser.flags = MD_FLAG_STRIKETHROUGH;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = Text;
    if (manuscript.size() < (1u << 31))
        md_parse(manuscript.data(), MD_SIZE(manuscript.size()), &parser, &seen);
    std::string stem = Stem(seen.headingDone ? seen.heading : seen.paragraph, !seen.headingDone);
    if (stem.empty())
        stem = "無題";
    return stem + (seen.markdown ? ".md" : ".txt");
}
