#pragma once
#include <cstddef>
#include <string>

// Reads a streamGenerateContent reply (server-sent events) as it arrives. Bytes are kept until a whole line is
// there, so a character split across network pieces is never shown broken.
struct SseReader {
    std::string pending;        // an incomplete line
    std::string data;           // the data lines of the event being read
    std::string text;           // every text part so far, in order, thoughts skipped
    bool anyText = false;
    std::string finishReason;   // the last one the stream named
};

// Returns true when `text` grew.
bool FeedSse(SseReader& reader, const char* bytes, size_t size);

// The stream ended: an event without its closing blank line still counts.
bool FinishSse(SseReader& reader);
