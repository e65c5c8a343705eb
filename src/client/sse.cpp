#include "sse.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// One event: a generateContent reply in JSON.
static bool Dispatch(SseReader& reader)
{
    if (reader.data.empty())
        return false;
    json event = json::parse(reader.data, nullptr, false);
    reader.data.clear();
    const json* candidates = event.is_object() && event.contains("candidates") ? &event["candidates"] : nullptr;
    if (!candidates || !candidates->is_array() || candidates->empty() || !(*candidates)[0].is_object())
        return false;
    const json& candidate = (*candidates)[0];
    if (candidate.contains("finishReason") && candidate["finishReason"].is_string())
        reader.finishReason = candidate["finishReason"];
    bool grew = false;
    if (candidate.contains("content") && candidate["content"].is_object() && candidate["content"].contains("parts") &&
        candidate["content"]["parts"].is_array()) {
        for (const json& part : candidate["content"]["parts"]) {
            if (!part.is_object() || !part.contains("text") || !part["text"].is_string() ||
                (part.contains("thought") && part["thought"] == true))
                continue;
            reader.text += part["text"].get<std::string>();
            reader.anyText = true;
            grew = true;
        }
    }
    return grew;
}

static bool Line(SseReader& reader, std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return Dispatch(reader);
    if (line.compare(0, 5, "data:") == 0) {
        size_t start = (line.size() > 5 && line[5] == ' ') ? 6 : 5;
        if (!reader.data.empty())
            reader.data += '\n';
        reader.data += line.substr(start);
    }
    return false; // comments, event names and ids carry nothing we show
}

bool FeedSse(SseReader& reader, const char* bytes, size_t size)
{
    reader.pending.append(bytes, size);
    bool grew = false;
    size_t start = 0;
    for (size_t end; (end = reader.pending.find('\n', start)) != std::string::npos; start = end + 1)
        grew |= Line(reader, reader.pending.substr(start, end - start));
    reader.pending.erase(0, start);
    return grew;
}

bool FinishSse(SseReader& reader)
{
    bool grew = false;
    if (!reader.pending.empty())
        grew |= Line(reader, std::move(reader.pending));
    reader.pending.clear();
    return Dispatch(reader) || grew;
}
