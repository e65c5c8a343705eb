/*
 * Turns the raw bytes of an event stream into text. FeedSse gathers bytes in pending and passes
 * whole lines to Line, which collects data lines until a blank line makes Dispatch parse the event
 * and append to text. All state lives in the SseReader, so one reader serves one stream. FinishSse
 * has to be called last, since an event without its closing blank line is handled there.
 */
#include "sse.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

static const char kBadEventNote[] = "\n（受信したデータの一部を読み取れませんでした）\n";

void ReplaceZeroBytes(std::string& text)
{
    // The search resumes 3 bytes on, past the UTF-8 form of U+FFFD just written.
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3))
        text.replace(at, 1, "\xEF\xBF\xBD");
}

// One event: a generateContent reply in JSON, or an error object.
static bool Dispatch(SseReader& reader)
{
    // Blank lines in a row, or an event without data lines, arrive here with nothing to parse.
    if (reader.data.empty() || reader.errorEvent)
        return false;
    json event = json::parse(reader.data, nullptr, false); // also rejects text that is not UTF-8
    // Cleared before the returns below, so a bad event cannot leak into the next one.
    reader.data.clear();
    if (event.is_discarded() || !event.is_object()) {
        reader.text += kBadEventNote;
        reader.damaged = true;
        return true;
    }
    if (event.contains("error")) {
        reader.errorEvent = true;
        const json& error = event["error"];
        if (error.is_object() && error.contains("message") && error["message"].is_string())
            reader.errorMessage = error["message"].get<std::string>();
        return false;
    }
    if (event.contains("promptFeedback") && event["promptFeedback"].is_object() &&
        event["promptFeedback"].contains("blockReason") && event["promptFeedback"]["blockReason"].is_string())
        reader.blockReason = event["promptFeedback"]["blockReason"];
    const json* candidates = event.contains("candidates") ? &event["candidates"] : nullptr;
    if (!candidates || !candidates->is_array() || candidates->empty() || !(*candidates)[0].is_object())
        return false; // usage metadata and the like carry no text
    const json& candidate = (*candidates)[0];
    // Read before the parts, because the event that names the finish reason may carry no text.
    if (candidate.contains("finishReason") && candidate["finishReason"].is_string())
        reader.finishReason = candidate["finishReason"];
    bool grew = false;
    if (candidate.contains("content") && candidate["content"].is_object() && candidate["content"].contains("parts") &&
        candidate["content"]["parts"].is_array()) {
        for (const json& part : candidate["content"]["parts"]) {
            // Parts marked as thoughts are the model's reasoning and not its answer.
            if (!part.is_object() || !part.contains("text") || !part["text"].is_string() ||
                (part.contains("thought") && part["thought"] == true))
                continue;
            std::string text = part["text"].get<std::string>();
            ReplaceZeroBytes(text);
            reader.text += text;
            reader.anyText = true;
            grew = true;
        }
    }
    return grew;
}

static bool Line(SseReader& reader, const char* line, size_t size)
{
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (size == 0)
        return Dispatch(reader);
    if (size >= 5 && std::equal(line, line + 5, "data:")) {
        // One space after the colon belongs to the format, so "data: x" and "data:x" both give
        // "x"; further spaces are content. Several data lines in one event are joined with line
        // breaks.
        size_t start = (size > 5 && line[5] == ' ') ? 6 : 5;
        if (!reader.data.empty())
            reader.data += '\n';
        reader.data.append(line + start, size - start);
    }
    return false; // comments, event names and ids carry nothing we show
}

bool FeedSse(SseReader& reader, const char* bytes, size_t size)
{
    reader.pending.append(bytes, size);
    bool grew = false;
    size_t start = 0;
    size_t end;
    // start marks where the line begins, from where the search resumes. If pending held "data: ab"
    // (8 bytes, all scanned) and "c\n\n" arrives, the search starts at 8 and finds the break at 9,
    // but the line still runs from 0. The break at 10 then gives an empty line, which dispatches
    // the event.
    for (size_t from = reader.scanned; (end = reader.pending.find('\n', from)) != std::string::npos;
         start = from = end + 1)
        grew |= Line(reader, reader.pending.data() + start, end - start);
    // Erased once after the loop, since erasing per line would move the remaining bytes again and
    // again. What is left holds no line break, so all of it counts as scanned.
    reader.pending.erase(0, start);
    reader.scanned = reader.pending.size();
    return grew;
}

bool FinishSse(SseReader& reader, bool cut)
{
    // Text from earlier events stays in the reader; just the unfinished event is lost.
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
    // Dispatch stands first so that it runs whatever grew holds.
    return Dispatch(reader) || grew;
}
