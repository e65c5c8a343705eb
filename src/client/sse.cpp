/*
 * Takes a reply's bytes in pieces of any size and builds up its text, status fields and errors in
 * one SseReader. FeedSse cuts the bytes into lines, Line gathers the data lines of an event, and a
 * blank line makes Dispatch parse them and add to the reader. FinishSse must be called once the
 * stream ends, because the last line or event may still be waiting there. The results say only
 * whether text grew; errors and block reasons have to be read from the reader's fields.
 */
#include "sse.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

static const char kBadEventNote[] = "\n（受信したデータの一部を読み取れませんでした）\n";
static const size_t kHeadingBytes = 120;
static const size_t kBareBytes = 16 * 1024;

// A thought summary begins with its heading in bold ("**Analyzing the Text**\n\n..."); else its first line.
static std::string Heading(const std::string& thought)
{
    std::string line = thought.substr(0, thought.find('\n'));
    // "**Analyzing the Text**" has its closing marks at 20, so 18 characters from position 2 are
    // kept. When the closing marks are missing, only the opening ones are removed.
    if (line.rfind("**", 0) == 0) {
        size_t close = line.find("**", 2);
        line = line.substr(2, close == std::string::npos ? std::string::npos : close - 2);
    }
    if (line.size() > kHeadingBytes) {
        size_t end = kHeadingBytes;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            --end; // never a split character
        line = line.substr(0, end) + "…";
    }
    std::string shown; // control characters would move a terminal's cursor or break the one line
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            shown += c;
    return shown;
}

static std::string Text(const json& object, const char* name)
{
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

void ReplaceZeroBytes(std::string& text)
{
    // The replacement is three bytes long, so the search goes on just behind it.
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3))
        text.replace(at, 1, "\xEF\xBF\xBD");
}

// One event: a generateContent reply in JSON, or an error object.
static bool Dispatch(SseReader& reader)
{
    // Blank lines in a row have no data between them and do nothing. After an error event, later
    // events are ignored.
    if (reader.data.empty() || reader.errorEvent)
        return false;
    json event = json::parse(reader.data, nullptr, false); // also rejects text that is not UTF-8
    // Emptied before any of the returns below, so that a bad event cannot leak into the next one.
    reader.data.clear();
    if (event.is_discarded() || !event.is_object()) {
        reader.text += kBadEventNote;
        reader.damaged = true;
        return true;
    }
    // Parts in the same event as an error are not read. The whole event is kept as errorBody, and
    // the message only if it is a string.
    if (event.contains("error")) {
        reader.errorEvent = true;
        reader.errorBody = event.dump();
        const json& error = event["error"];
        if (error.is_object() && error.contains("message") && error["message"].is_string())
            reader.errorMessage = error["message"].get<std::string>();
        return false;
    }
    if (event.contains("promptFeedback") && event["promptFeedback"].is_object()) {
        const json& feedback = event["promptFeedback"];
        // Only a non-empty value is stored, so a later event without a reason does not wipe an
        // earlier one.
        if (!Text(feedback, "blockReason").empty())
            reader.blockReason = Text(feedback, "blockReason");
        if (!Text(feedback, "blockReasonMessage").empty())
            reader.blockMessage = Text(feedback, "blockReasonMessage");
    }
    if (event.contains("usageMetadata"))
        reader.usage = ReadUsage(event["usageMetadata"]);
    if (!Text(event, "modelVersion").empty())
        reader.modelVersion = Text(event, "modelVersion");
    if (event.contains("modelStatus"))
        reader.modelStatus = ReadModelStatus(event["modelStatus"]);
    const json* candidates = event.contains("candidates") ? &event["candidates"] : nullptr;
    if (!candidates || !candidates->is_array() || candidates->empty() || !(*candidates)[0].is_object())
        return false; // usage metadata and the like carry no text
    const json& candidate = (*candidates)[0];
    if (candidate.contains("finishReason") && candidate["finishReason"].is_string())
        reader.finishReason = candidate["finishReason"];
    bool grew = false;
    if (candidate.contains("content") && candidate["content"].is_object() && candidate["content"].contains("parts") &&
        candidate["content"]["parts"].is_array()) {
        for (const json& part : candidate["content"]["parts"]) {
            if (!part.is_object() || !part.contains("text") || !part["text"].is_string())
                continue;
            if (part.contains("thought") && part["thought"] == true) {
                std::string heading = Heading(part["text"].get<std::string>());
                // A bold heading replaces the one shown so far. A plain first line is used only
                // while there is none, so the middle of a summary does not push out its title.
                if (!heading.empty() && part["text"].get<std::string>().rfind("**", 0) == 0)
                    reader.thoughtHeading = heading;
                else if (reader.thoughtHeading.empty())
                    reader.thoughtHeading = heading;
                ++reader.thoughts;
                continue;
            }
            std::string text = part["text"].get<std::string>();
            // JSON can carry a zero byte as an escape, so it is replaced after parsing, when it
            // has become a real byte.
            ReplaceZeroBytes(text);
            reader.text += text;
            reader.anyText = true;
            grew = true;
        }
    }
    return grew;
}

// Takes one line without its '\n' and returns true when it completed an event that added text.
// Blank lines are handled first, which makes line[0] valid further down.
static bool Line(SseReader& reader, const char* line, size_t size)
{
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (size == 0)
        return Dispatch(reader);
    if (!reader.bare.empty() || (line[0] == '{' && reader.data.empty())) {
        // Not an event: a JSON object sent bare in the stream, maybe over several lines. Only an error is read.
        reader.bare.append(line, size).append("\n");
        // Parsed again after each line: an unfinished object is discarded and waits for more. Past
        // kBareBytes it is given up, so that a stray brace cannot swallow the rest of the stream.
        json bare = json::parse(reader.bare, nullptr, false);
        if (!bare.is_discarded() || reader.bare.size() > kBareBytes) {
            reader.bare.clear();
            if (bare.is_object() && bare.contains("error") && !reader.errorEvent) {
                reader.errorEvent = true;
                reader.errorBody = bare.dump();
                if (bare["error"].is_object())
                    reader.errorMessage = Text(bare["error"], "message");
            }
        }
        return false;
    }
    if (size >= 5 && std::equal(line, line + 5, "data:")) {
        // One space after the colon belongs to the format, not to the data.
        size_t start = (size > 5 && line[5] == ' ') ? 6 : 5;
        if (!reader.data.empty())
            reader.data += '\n';
        reader.data.append(line + start, size - start);
    }
    return false; // comments, event names and ids carry nothing we show
}

// If "data: {" arrives without a line break, `scanned` becomes 7 and the next call searches from
// there, while `start` still points at the beginning of the line.
bool FeedSse(SseReader& reader, const char* bytes, size_t size)
{
    reader.pending.append(bytes, size);
    bool grew = false;
    size_t start = 0;
    size_t end;
    for (size_t from = reader.scanned; (end = reader.pending.find('\n', from)) != std::string::npos;
         start = from = end + 1)
        grew |= Line(reader, reader.pending.data() + start, end - start);
    // Erased once after the loop, since Line is given pointers into `pending` and moving the rest
    // for each line would cost more.
    reader.pending.erase(0, start);
    reader.scanned = reader.pending.size();
    return grew;
}

bool FinishSse(SseReader& reader, bool cut)
{
    if (cut) { // the last event never arrived whole
        reader.pending.clear();
        reader.data.clear();
        reader.scanned = 0;
        return false;
    }
    bool grew = false;
    if (!reader.pending.empty())
        grew |= Line(reader, reader.pending.data(), reader.pending.size());
    reader.pending.clear();
    reader.scanned = 0;
    // Dispatch has to stand first: the other way round it would be skipped whenever the last line
    // had already added text.
    return Dispatch(reader) || grew;
}
