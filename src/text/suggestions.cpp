/*
 * Reads a JSON reply while it is still arriving, visiting each byte once. FeedSuggestionText
 * follows strings and nesting by hand with a stack of open containers, and gives the JSON library
 * only pieces that can be decoded: parts of the summary, member names and closed item objects. All
 * state lives in SuggestionStream, so a call may end at any byte and the next one goes on from
 * there. `broken` records a departure from the form while reading continues; `stopped` ends
 * reading. FinishSuggestionText turns these flags into the outcome once the reply has ended.
 */
#include "suggestions.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

const char* const kSuggestionCategories[7] = {"誤字脱字", "文法", "表現", "表記ゆれ", "冗長", "構成", "その他"};
const char kSuggestionsCutNote[] = "（応答が途中で切れたため、指摘の一部しか表示していません）";
const char kSuggestionsFormNote[] =
    "（応答が想定した形式ではなかったため、指摘の一部しか表示できていない可能性があります）";

// Marks a container that is not an item of the suggestions array; Close calls AddItem only where
// itemBegin differs from this.
static const size_t kNoItem = std::string::npos;

static bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static unsigned HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0; // the library refuses the string when it decodes it
}

// The raw bytes between a string's quotes, decoded by the library. False for anything JSON does not allow.
static bool DecodeString(const std::string& text, size_t begin, size_t end, std::string* out)
{
    json value = json::parse("\"" + text.substr(begin, end - begin) + "\"", nullptr, false);
    if (!value.is_string())
        return false;
    *out = value.get<std::string>();
    return true;
}

// Decodes the bytes from summaryDecoded up to `end` and appends them. The mark moves on even when
// decoding fails, so a bad piece is left out once and later pieces are still added.
static void DecodeSummary(SuggestionStream& s, const std::string& text, size_t end)
{
    std::string piece;
    if (DecodeString(text, s.summaryDecoded, end, &piece))
        s.summary += piece;
    else
        s.broken = true; // that piece stays only in the raw text
    s.summaryDecoded = end;
}

static bool StringField(const json& item, const char* name, std::string* out)
{
    auto it = item.find(name);
    if (it == item.end() || !it->is_string())
        return false;
    *out = it->get<std::string>();
    return true;
}

// `end` lies just past the closing brace. An item with missing fields is still listed:
// {"original":"a"} gets the last category, empty texts and applicable = false, and sets `broken`.
// An unknown category string falls back without setting it.
static void AddItem(SuggestionStream& s, const std::string& text, size_t begin, size_t end)
{
    json item = json::parse(text.begin() + begin, text.begin() + end, nullptr, false);
    if (!item.is_object()) {
        s.broken = true;
        return;
    }
    Suggestion suggestion;
    std::string category;
    bool hasCategory = StringField(item, "category", &category);
    suggestion.category = kSuggestionCategories[6];
    for (const char* known : kSuggestionCategories)
        if (category == known)
            suggestion.category = known;
    bool hasOriginal = StringField(item, "original", &suggestion.original);
    bool hasReplacement = StringField(item, "replacement", &suggestion.replacement);
    bool hasReason = StringField(item, "reason", &suggestion.reason);
    // An empty replacement is allowed, since it deletes the original; an empty original would name
    // nothing to replace.
    suggestion.applicable = hasOriginal && hasReplacement && !suggestion.original.empty();
    if (!hasCategory || !hasOriginal || !hasReplacement || !hasReason)
        s.broken = true;
    s.suggestions.push_back(std::move(suggestion));
}

// A value starts at `i` inside the innermost container: is it one of those we read?
static void ValueBegins(SuggestionStream& s, char c, size_t i, SuggestionContainer* opened)
{
    // One open container means the value belongs directly to the top object, so topKey names it.
    // `opened` is null for strings and literals, which therefore cannot pass as the list or as an
    // item.
    if (s.containers.size() == 1 && s.topKey == "summary") {
        if (c == '"' && !s.summaryComplete) {
            s.inSummary = true;
            s.summaryDecoded = i + 1;
        } else {
            s.broken = true;
        }
    } else if (s.containers.size() == 1 && s.topKey == "suggestions") {
        if (c == '[' && opened) {
            opened->isList = true;
            s.sawList = true;
        } else {
            s.broken = true;
        }
    } else if (s.containers.back().isList) {
        if (c == '{' && opened)
            opened->itemBegin = i;
        else
            s.broken = true;
    }
}

static void StringEnds(SuggestionStream& s, const std::string& text, size_t i)
{
    s.inString = false;
    if (s.stringIsKey) {
        s.containers.back().expectKey = false;
        // Only names in the top object reach topKey; those inside items must not overwrite it. A
        // name that cannot be decoded clears it, or its value would be taken for the previous
        // member's.
        if (s.containers.size() == 1 && !DecodeString(text, s.stringBegin, i, &s.topKey))
            s.topKey.clear();
    } else if (s.inSummary) {
        DecodeSummary(s, text, i);
        s.inSummary = false;
        s.summaryComplete = true;
    }
}

// One byte inside a string. Tracks where the last whole character ends, so that the summary so far never shows half
// a character, half an escape or half a surrogate pair.
static void StringByte(SuggestionStream& s, const std::string& text, size_t i)
{
    unsigned char b = text[i];
    // Tested before the quote, so that \" does not end the string.
    if (s.escape) {
        s.escape = false;
        if (b == 'u') {
            s.hexLeft = 4;
            s.codeUnit = 0;
        } else {
            s.highSurrogate = false;
            s.safeEnd = i + 1;
        }
    } else if (s.hexLeft > 0) {
        s.codeUnit = s.codeUnit * 16 + HexValue(b);
        if (--s.hexLeft == 0) {
            bool high = s.codeUnit >= 0xD800 && s.codeUnit <= 0xDBFF;
            s.highSurrogate = high && !s.highSurrogate; // a high half waits for its low half
            if (!s.highSurrogate)
                s.safeEnd = i + 1;
        }
    } else if (b == '\\') {
        s.escape = true;
    } else if (b == '"') {
        StringEnds(s, text, i);
    } else {
        // A lead byte sets how many bytes must follow: for E3 81 82 the count goes 2, 1, 0, and
        // only then does safeEnd move.
        if (b >= 0xC0)
            s.utf8Left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        else if (b >= 0x80 && s.utf8Left > 0)
            s.utf8Left--;
        else
            s.utf8Left = 0;
        s.highSurrogate = false;
        if (s.utf8Left == 0)
            s.safeEnd = i + 1;
    }
}

static void Open(SuggestionStream& s, char c, size_t i)
{
    SuggestionContainer opened = {c, c == '{', false, kNoItem};
    // Must run before the push, because ValueBegins looks at the enclosing container through
    // back() and sets the marks in `opened` that the push copies. The outermost object has no
    // container around it.
    if (!s.containers.empty())
        ValueBegins(s, c, i, &opened);
    s.containers.push_back(opened);
}

static void Close(SuggestionStream& s, const std::string& text, char c, size_t i)
{
    SuggestionContainer closing = s.containers.back();
    if ((c == '}') != (closing.kind == '{')) {
        s.stopped = true; // the structure itself is broken: nothing after this can be trusted
        return;
    }
    s.containers.pop_back();
    if (closing.itemBegin != kNoItem)
        AddItem(s, text, closing.itemBegin, i + 1);
    s.closed = s.containers.empty();
}

void FeedSuggestionText(SuggestionStream& s, const std::string& text)
{
    if (text.size() < s.scanned)
        s = SuggestionStream();
    size_t i = s.scanned;
    for (; i < text.size() && !s.stopped; ++i) {
        char c = text[i];
        if (s.inString) {
            StringByte(s, text, i);
            continue;
        }
        if (!s.started) { // anything before the object (a code fence, say) is skipped
            if (c == '{') {
                s.started = true;
                Open(s, c, i);
            }
            continue;
        }
        if (s.closed) {
            if (!IsSpace(c) && c != '`')
                s.broken = true;
            continue;
        }
        bool literal = false;
        // Open may reallocate the vector and Close pops from it, so `top` must not be used after
        // either call.
        SuggestionContainer& top = s.containers.back();
        switch (c) {
        case ' ': case '\t': case '\n': case '\r': case ':':
            break;
        case ',':
            top.expectKey = top.kind == '{';
            break;
        case '"':
            s.inString = true;
            s.stringIsKey = top.kind == '{' && top.expectKey;
            s.stringBegin = s.safeEnd = i + 1;
            s.escape = s.highSurrogate = false;
            s.hexLeft = s.utf8Left = 0;
            if (!s.stringIsKey)
                ValueBegins(s, c, i, nullptr);
            break;
        case '{': case '[':
            Open(s, c, i);
            break;
        case '}': case ']':
            Close(s, text, c, i);
            break;
        default: // numbers, true, false, null
            // `true` arrives as four bytes but is one value: inLiteral, kept between calls, lets
            // only the first byte report it.
            literal = true;
            if (!s.inLiteral)
                ValueBegins(s, c, i, nullptr);
            break;
        }
        s.inLiteral = literal;
    }
    s.scanned = i;
    if (s.inSummary && s.safeEnd > s.summaryDecoded)
        DecodeSummary(s, text, s.safeEnd);
}

// The order of the tests decides the note. `cut` matters only if no object ever began; after that
// the structure itself tells, so a document that closed properly is Complete even when `cut` is
// true.
SuggestionOutcome FinishSuggestionText(SuggestionStream& s, bool cut)
{
    if (!s.started)
        return cut ? SuggestionOutcome{SuggestionReplyState::Cut, kSuggestionsCutNote}
                   : SuggestionOutcome{SuggestionReplyState::NotFollowingForm, kSuggestionsFormNote};
    if (s.stopped)
        return {SuggestionReplyState::NotFollowingForm, kSuggestionsFormNote};
    // A document that never closed was cut, whatever the caller was told.
    if (!s.closed)
        return {SuggestionReplyState::Cut, kSuggestionsCutNote};
    if (s.broken || !s.summaryComplete || !s.sawList)
        return {SuggestionReplyState::NotFollowingForm, kSuggestionsFormNote};
    return {SuggestionReplyState::Complete, ""};
}
