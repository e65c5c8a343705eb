#include "markdown.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// What a line starts with inside a list item or a quote.
static const char kBullet[] = "・";
// Later lines of an item start with blanks about as wide as its marker, so they sit under the item's text. The
// bullet is one full-width character wide; a number such as "3. " about two.
static const char kBulletFiller[] = "　";
static const char kNumberFiller[] = "　　";
static const char kQuoteBar[] = "｜";
static const char kRuleLine[] = "────────────────";

namespace {

struct Container {
    MD_BLOCKTYPE type = MD_BLOCK_DOC; // MD_BLOCK_QUOTE, MD_BLOCK_UL, MD_BLOCK_OL or MD_BLOCK_LI
    bool tight = false;     // lists
    unsigned next = 1;      // ordered lists: the next item's number
    std::string marker;     // items: "・" or "3. "
    std::string task;       // items of a task list: "[ ] " or "[x] "
    bool markerShown = false;
    int depth = 0;          // lists and quotes: 1 for the outermost
};

struct Renderer {
    RenderedMarkdown out;
    std::vector<Container> containers;
    std::vector<size_t> open;    // indices into out.spans of the spans not yet closed
    std::vector<bool> waiting;   // per open span: begins with the next content written
    int breaks = 0;              // line breaks owed before the next content
    int cell = 0;                // table cells written in the current row
    // The table being read: where its first text stands in the source, and in which row.
    const char* source = nullptr;
    size_t sourceSize = 0;
    bool inTable = false, sawText = false;
    size_t firstText = 0, firstTextRow = 0, bodyRows = 0, row = 0, rowStart = 0;
};

} // namespace

static void Owe(Renderer& r, int breaks)
{
    if (r.breaks < breaks)
        r.breaks = breaks;
}

static int Depth(const Renderer& r, MD_BLOCKTYPE a, MD_BLOCKTYPE b)
{
    int depth = 0;
    for (const Container& c : r.containers)
        depth += (c.type == a || c.type == b);
    return depth;
}

// Called before anything is written: pays the line breaks owed, writes the line's prefix (markers, bars) when a
// line starts, and starts the spans waiting for content.
static void BeginContent(Renderer& r)
{
    std::string& text = r.out.text;
    if (!text.empty()) {
        int have = 0;
        for (size_t i = text.size(); i > 0 && text[i - 1] == '\n' && have < r.breaks; i--)
            have++;
        text.append(size_t(r.breaks - have), '\n');
    }
    r.breaks = 0;

    size_t lineBegin = text.size();
    bool lineStart = text.empty() || text.back() == '\n';
    if (lineStart) {
        for (Container& c : r.containers) {
            if (c.type == MD_BLOCK_QUOTE) {
                text += kQuoteBar;
            } else if (c.type == MD_BLOCK_LI && !c.markerShown) {
                size_t begin = text.size();
                text += c.marker;
                r.out.spans.push_back({begin, text.size(), MarkdownStyle::ListMarker, c.depth});
                text += c.task;
                c.markerShown = true;
            } else if (c.type == MD_BLOCK_LI) {
                text += c.marker == kBullet ? kBulletFiller : kNumberFiller;
                text += std::string(c.task.size(), ' ');
            }
        }
        if (text.size() > lineBegin)
            r.out.indents.push_back({lineBegin, text.size()});
    }
    for (size_t i = 0; i < r.open.size(); i++) {
        if (!r.waiting[i])
            continue;
        MarkdownSpan& span = r.out.spans[r.open[i]];
        span.begin = (lineStart && span.style == MarkdownStyle::Quote) ? lineBegin : text.size();
        r.waiting[i] = false;
    }
}

// Writes text; its '\n's become line breaks owed, so the next line gets its prefix.
static void Write(Renderer& r, const char* text, size_t size)
{
    while (size > 0) {
        const char* newline = static_cast<const char*>(std::memchr(text, '\n', size));
        size_t length = newline ? size_t(newline - text) : size;
        if (length > 0) {
            BeginContent(r);
            r.out.text.append(text, length);
        }
        if (!newline)
            break;
        r.breaks++;
        text += length + 1;
        size -= length + 1;
    }
}

static void Write(Renderer& r, const std::string& text)
{
    Write(r, text.data(), text.size());
}

static void OpenSpan(Renderer& r, MarkdownStyle style, int level, bool waitForContent)
{
    if (!waitForContent)
        BeginContent(r);
    size_t at = r.out.text.size();
    r.open.push_back(r.out.spans.size());
    r.waiting.push_back(waitForContent);
    r.out.spans.push_back({at, at, style, level});
}

static void CloseSpan(Renderer& r)
{
    if (r.open.empty())
        return;
    MarkdownSpan& span = r.out.spans[r.open.back()];
    span.end = r.waiting.back() ? span.begin : r.out.text.size();
    r.open.pop_back();
    r.waiting.pop_back();
}

static void AppendUtf8(std::string& out, uint32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD; // as a browser does
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The parser hands over entities verbatim ("&amp;", "&#12354;", "&#x3042;"). Numeric ones are decoded; of the
// named ones, those an advice plausibly contains. Any other stays as it was written.
static std::string DecodeEntity(const char* text, size_t size)
{
    std::string entity(text, size);
    if (size >= 4 && entity[1] == '#') {
        bool hex = entity[2] == 'x' || entity[2] == 'X';
        uint32_t value = uint32_t(std::strtoul(entity.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10));
        // The parser allows at most 7 decimal or 6 hex digits, so no overflow reaches here.
        std::string out;
        AppendUtf8(out, value);
        return out;
    }
    static const struct { const char* name; const char* text; } kNamed[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\u00A0"},
        {"&copy;", "©"}, {"&reg;", "®"}, {"&trade;", "™"}, {"&hellip;", "…"}, {"&mdash;", "—"}, {"&ndash;", "–"},
        {"&lsquo;", "‘"}, {"&rsquo;", "’"}, {"&ldquo;", "“"}, {"&rdquo;", "”"}, {"&laquo;", "«"}, {"&raquo;", "»"},
        {"&middot;", "·"}, {"&bull;", "•"}, {"&times;", "×"}, {"&divide;", "÷"}, {"&deg;", "°"}, {"&plusmn;", "±"},
        {"&yen;", "¥"}, {"&euro;", "€"}, {"&larr;", "←"}, {"&rarr;", "→"}, {"&uarr;", "↑"}, {"&darr;", "↓"},
    };
    for (const auto& named : kNamed)
        if (entity == named.name)
            return named.text;
    return entity;
}

static int EnterBlock(MD_BLOCKTYPE type, void* detail, void* userdata)
{
    Renderer& r = *static_cast<Renderer*>(userdata);
    switch (type) {
    case MD_BLOCK_QUOTE: {
        Owe(r, 2);
        Container c;
        c.type = type;
        c.depth = Depth(r, MD_BLOCK_QUOTE, MD_BLOCK_QUOTE) + 1;
        r.containers.push_back(c);
        OpenSpan(r, MarkdownStyle::Quote, c.depth, true);
        break;
    }
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
        // A list inside an item starts on the next line; any other after a blank line.
        Owe(r, Depth(r, MD_BLOCK_LI, MD_BLOCK_LI) > 0 ? 1 : 2);
        Container c;
        c.type = type;
        c.depth = Depth(r, MD_BLOCK_UL, MD_BLOCK_OL) + 1;
        if (type == MD_BLOCK_UL) {
            c.tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight;
        } else {
            c.tight = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->is_tight;
            c.next = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
        }
        r.containers.push_back(c);
        break;
    }
    case MD_BLOCK_LI: {
        Container& list = r.containers.back();
        Owe(r, list.tight ? 1 : 2);
        Container c;
        c.type = type;
        c.depth = list.depth;
        c.marker = list.type == MD_BLOCK_UL ? std::string(kBullet) : std::to_string(list.next++) + ". ";
        auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        if (item->is_task)
            c.task = item->task_mark == ' ' ? "[ ] " : "[x] ";
        r.containers.push_back(c);
        break;
    }
    case MD_BLOCK_HR:
        Owe(r, 2);
        OpenSpan(r, MarkdownStyle::Rule, 0, false);
        Write(r, kRuleLine);
        CloseSpan(r);
        break;
    case MD_BLOCK_H:
        Owe(r, 2);
        OpenSpan(r, MarkdownStyle::Heading, int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level), true);
        break;
    case MD_BLOCK_CODE:
        Owe(r, 2);
        OpenSpan(r, MarkdownStyle::Code, 0, true);
        break;
    case MD_BLOCK_HTML:
    case MD_BLOCK_P:
        Owe(r, 2);
        break;
    case MD_BLOCK_TABLE: {
        Owe(r, 2);
        auto* table = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail);
        r.out.tables.emplace_back();
        r.out.tables.back().headerRows = table->head_row_count;
        r.out.tables.back().align.assign(table->col_count, MarkdownAlign::Default);
        r.out.tables.back().cells.reserve(size_t(table->col_count) * (table->head_row_count + table->body_row_count));
        r.inTable = true;
        r.sawText = false;
        r.bodyRows = table->body_row_count;
        r.row = 0;
        break;
    }
    case MD_BLOCK_TR:
        Owe(r, 1);
        r.cell = 0;
        r.rowStart = r.out.tables.back().cells.size();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
        MarkdownTable& table = r.out.tables.back();
        if (r.cell > 0)
            Write(r, " | ");
        BeginContent(r); // the row's line and its prefix, also for an empty cell
        if (r.row == 0 && r.cell == 0)
            table.begin = r.out.text.size();
        size_t column = size_t(r.cell++);
        if (column < table.align.size()) {
            static const MarkdownAlign kAlign[] = {MarkdownAlign::Default, MarkdownAlign::Left, MarkdownAlign::Center,
                                                   MarkdownAlign::Right};
            MD_ALIGN align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
            table.align[column] = align >= 0 && align <= 3 ? kAlign[align] : MarkdownAlign::Default;
        }
        table.cells.push_back({r.out.text.size(), r.out.text.size()});
        if (type == MD_BLOCK_TH)
            OpenSpan(r, MarkdownStyle::Strong, 0, true);
        break;
    }
    default:
        break;
    }
    return 0;
}

static int LeaveBlock(MD_BLOCKTYPE type, void*, void* userdata)
{
    Renderer& r = *static_cast<Renderer*>(userdata);
    switch (type) {
    case MD_BLOCK_QUOTE:
        CloseSpan(r);
        r.containers.pop_back();
        Owe(r, 2);
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
        r.containers.pop_back();
        Owe(r, Depth(r, MD_BLOCK_LI, MD_BLOCK_LI) > 0 ? 1 : 2);
        break;
    case MD_BLOCK_LI:
        if (!r.containers.back().markerShown)
            BeginContent(r); // an empty item still shows its marker
        r.containers.pop_back();
        Owe(r, 1);
        break;
    case MD_BLOCK_H:
    case MD_BLOCK_CODE:
        CloseSpan(r);
        Owe(r, 2);
        break;
    case MD_BLOCK_HTML:
    case MD_BLOCK_P:
        Owe(r, 2);
        break;
    case MD_BLOCK_TABLE: {
        MarkdownTable& table = r.out.tables.back();
        table.end = r.out.text.size();
        // Its source lines: a row a line and the delimiter row after the header, found from its first text
        // (offsets into the marked source for now: RenderMarkdown maps them).
        if (r.sawText) {
            const char* begin = r.source + r.firstText;
            for (size_t above = r.firstTextRow + (r.firstTextRow >= table.headerRows ? 1 : 0) + 1; above > 0;) {
                while (begin > r.source && begin[-1] != '\n')
                    begin--;
                if (--above > 0 && begin > r.source)
                    begin--;
            }
            const char* end = begin;
            const char* sourceEnd = r.source + r.sourceSize;
            for (size_t lines = table.headerRows + 1 + r.bodyRows; lines > 0 && end < sourceEnd; lines--) {
                const char* newline = static_cast<const char*>(std::memchr(end, '\n', size_t(sourceEnd - end)));
                end = newline ? newline + 1 : sourceEnd;
            }
            table.sourceBegin = size_t(begin - r.source);
            table.sourceEnd = size_t(end - r.source);
        }
        r.inTable = false;
        Owe(r, 2);
        break;
    }
    case MD_BLOCK_TR: { // a row short of cells still has one per column
        std::vector<MarkdownCell>& cells = r.out.tables.back().cells;
        size_t at = cells.size() > r.rowStart ? cells.back().end : r.out.text.size();
        cells.resize(r.rowStart + r.out.tables.back().align.size(), {at, at});
        r.row++;
        break;
    }
    case MD_BLOCK_TH:
        CloseSpan(r);
        r.out.tables.back().cells.back().end = r.out.text.size();
        break;
    case MD_BLOCK_TD:
        r.out.tables.back().cells.back().end = r.out.text.size();
        break;
    default:
        break;
    }
    return 0;
}

static int EnterSpan(MD_SPANTYPE type, void*, void* userdata)
{
    Renderer& r = *static_cast<Renderer*>(userdata);
    switch (type) {
    case MD_SPAN_EM: OpenSpan(r, MarkdownStyle::Emphasis, 0, true); break;
    case MD_SPAN_STRONG: OpenSpan(r, MarkdownStyle::Strong, 0, true); break;
    case MD_SPAN_A: OpenSpan(r, MarkdownStyle::Link, 0, true); break; // its text only: no address is kept
    case MD_SPAN_CODE: OpenSpan(r, MarkdownStyle::Code, 0, true); break;
    case MD_SPAN_DEL: OpenSpan(r, MarkdownStyle::Strike, 0, true); break;
    default: break; // an image shows its description as plain text
    }
    return 0;
}

static int LeaveSpan(MD_SPANTYPE type, void*, void* userdata)
{
    Renderer& r = *static_cast<Renderer*>(userdata);
    switch (type) {
    case MD_SPAN_EM:
    case MD_SPAN_STRONG:
    case MD_SPAN_A:
    case MD_SPAN_CODE:
    case MD_SPAN_DEL:
        CloseSpan(r);
        break;
    default:
        break;
    }
    return 0;
}

// Strong text that starts or ends with a bracket or other punctuation, written against a Japanese word: 「名前わ」は
// **「名前は」**の誤り. CommonMark's flanking rules, made for text with spaces between words, read those ** as
// plain text; such a pair on one line is marked with two private-use characters before parsing, so it shows bold.
static const char kStrongOpen[] = "\U0010FFFC";
static const char kStrongClose[] = "\U0010FFFD";

// Whether the character starting at `at` (with `before`: the one ending there) is punctuation.
static bool IsPunctuation(const std::string& s, size_t at, bool before)
{
    if (before) {
        if (at == 0)
            return false;
        do
            --at;
        while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80);
    }
    unsigned char c = static_cast<unsigned char>(s[at]);
    if (c < 0x80)
        return c != '*' && std::ispunct(c);
    static const char* const kMarks[] = {"「", "」", "『", "』", "（", "）", "【", "】", "〈", "〉", "《", "》", "〔",
                                         "〕", "“", "”", "‘", "’", "、", "。", "・", "！", "？", "：", "；", "…"};
    for (const char* mark : kMarks)
        if (s.compare(at, std::strlen(mark), mark) == 0)
            return true;
    return false;
}

static std::string MarkJapaneseStrong(const std::string& markdown, std::vector<size_t>& marks)
{
    std::string out;
    bool fenced = false;
    for (size_t lineBegin = 0; lineBegin < markdown.size();) {
        size_t lineEnd = markdown.find('\n', lineBegin);
        lineEnd = lineEnd == std::string::npos ? markdown.size() : lineEnd + 1;
        std::string line = markdown.substr(lineBegin, lineEnd - lineBegin);
        lineBegin = lineEnd;
        size_t first = line.find_first_not_of(" ");
        if (first != std::string::npos && (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0))
            fenced = !fenced;
        if (fenced || line.find('`') != std::string::npos) { // code keeps its stars
            out += line;
            continue;
        }
        for (size_t at = 0;;) {
            size_t open = line.find("**", at);
            size_t close = open == std::string::npos ? open : line.find("**", open + 2);
            if (close == std::string::npos) {
                out.append(line, at, std::string::npos);
                break;
            }
            bool bare = (open == 0 || line[open - 1] != '*') && (open == 0 || line[open - 1] != '\\') &&
                        line[open + 2] != '*' && close > open + 2 && line[close - 1] != '*' &&
                        (close + 2 >= line.size() || line[close + 2] != '*');
            if (bare && (IsPunctuation(line, open + 2, false) || IsPunctuation(line, close, true))) {
                out.append(line, at, open - at);
                marks.push_back(out.size());
                out += kStrongOpen;
                out.append(line, open + 2, close - open - 2);
                marks.push_back(out.size());
                out += kStrongClose;
            } else {
                out.append(line, at, close + 2 - at);
            }
            at = close + 2;
        }
    }
    return out;
}

// Writes normal text, turning the marks of MarkJapaneseStrong into a strong span.
static void WriteMarked(Renderer& r, const char* text, size_t size)
{
    const size_t n = sizeof kStrongOpen - 1;
    for (size_t at = 0; at < size;) {
        const char* open = std::search(text + at, text + size, kStrongOpen, kStrongOpen + n);
        const char* close = std::search(text + at, text + size, kStrongClose, kStrongClose + n);
        const char* mark = std::min(open, close);
        Write(r, text + at, size_t(mark - (text + at)));
        if (mark == text + size)
            break;
        if (mark == open) {
            OpenSpan(r, MarkdownStyle::Strong, 0, true);
        } else { // the strong span opened by its mark, wherever it is among those open
            for (size_t i = r.open.size(); i-- > 0;) {
                if (r.out.spans[r.open[i]].style == MarkdownStyle::Strong) {
                    MarkdownSpan& span = r.out.spans[r.open[i]];
                    span.end = r.waiting[i] ? span.begin : r.out.text.size();
                    r.open.erase(r.open.begin() + long(i));
                    r.waiting.erase(r.waiting.begin() + long(i));
                    break;
                }
            }
        }
        at = size_t(mark - text) + n;
    }
}

static int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    Renderer& r = *static_cast<Renderer*>(userdata);
    if (r.inTable && !r.sawText && text >= r.source && text < r.source + r.sourceSize) {
        r.sawText = true;
        r.firstText = size_t(text - r.source);
        r.firstTextRow = r.row;
    }
    switch (type) {
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR: // Japanese has no spaces between words: a break in the source is a break on screen
        r.breaks++;
        break;
    case MD_TEXT_NULLCHAR:
        Write(r, "\uFFFD");
        break;
    case MD_TEXT_ENTITY:
        Write(r, DecodeEntity(text, size));
        break;
    case MD_TEXT_NORMAL:
        WriteMarked(r, text, size);
        break;
    default: // code, raw HTML (shown as written), math
        Write(r, text, size);
        break;
    }
    return 0;
}

RenderedMarkdown RenderMarkdown(const std::string& markdown)
{
    if (markdown.size() > UINT_MAX)
        return {markdown, {}, {}, {}};
    MD_PARSER parser = {};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = EnterSpan;
    parser.leave_span = LeaveSpan;
    parser.text = Text;
    Renderer r;
    r.out.text.reserve(markdown.size() + markdown.size() / 8); // markers and breaks added, marks dropped: about even
    std::vector<size_t> marks; // where MarkJapaneseStrong put its marks, each 4 bytes for the 2 of "**"
    const std::string marked = MarkJapaneseStrong(markdown, marks);
    r.source = marked.data();
    r.sourceSize = marked.size();
    if (md_parse(marked.data(), MD_SIZE(marked.size()), &parser, &r) != 0)
        return {markdown, {}, {}, {}};
    // The tables' source lines as offsets into the Markdown itself (marking strong text kept its lines).
    auto unmarked = [&marks](size_t at) {
        return at - 2 * size_t(std::lower_bound(marks.begin(), marks.end(), at) - marks.begin());
    };
    for (MarkdownTable& table : r.out.tables) {
        table.sourceBegin = unmarked(table.sourceBegin);
        table.sourceEnd = unmarked(table.sourceEnd);
    }
    std::vector<MarkdownSpan>& spans = r.out.spans;
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const MarkdownSpan& s) { return s.begin >= s.end; }),
                spans.end());
    // A list marker is written when its line starts, after the spans around the item's text were opened.
    auto byBegin = [](const MarkdownSpan& a, const MarkdownSpan& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    };
    if (!std::is_sorted(spans.begin(), spans.end(), byBegin))
        std::stable_sort(spans.begin(), spans.end(), byBegin);
    return std::move(r.out);
}

std::string CopiedMarkdownText(const RenderedMarkdown& rendered, const std::string& markdown, size_t begin, size_t end)
{
    end = std::min(end, rendered.text.size());
    std::string out;
    size_t at = std::min(begin, end);
    for (const MarkdownTable& table : rendered.tables) {
        if (table.end <= at || table.begin >= end || table.sourceEnd <= table.sourceBegin ||
            table.sourceEnd > markdown.size())
            continue;
        out.append(rendered.text, at, table.begin > at ? table.begin - at : 0);
        size_t length = table.sourceEnd - table.sourceBegin;
        if (markdown[table.sourceEnd - 1] == '\n') // the line break after it is the text's own
            length--;
        out.append(markdown, table.sourceBegin, length);
        at = std::max(at, table.end);
    }
    if (at < end)
        out.append(rendered.text, at, end - at);
    return out;
}
