#pragma once
#include "usage.h"

#include <cstddef>
#include <string>

// Reads a streamGenerateContent reply (server-sent events) as it arrives. Bytes are kept until a whole line is
// there, so a character split across network pieces is never shown broken. The cost grows with the reply's
// length: each byte is scanned once.
struct SseReader {
    std::string pending;        // an incomplete line
    size_t scanned = 0;         // bytes of `pending` already known to hold no line break
    std::string data;           // the data lines of the event being read
    std::string text;           // every text part so far, in order, thoughts skipped; notes where events were bad
    bool anyText = false;
    bool damaged = false;       // an event could not be read: a note stands in the text where it was
    bool errorEvent = false;    // the service reported a failure in the stream: nothing after it is read
    std::string errorMessage;   // ... and its explanation
    std::string finishReason;   // the last one the stream named
    std::string blockReason;    // the prompt was refused (promptFeedback): no candidates follow
    std::string blockMessage;   // ... and the service's own words for it (blockReasonMessage)
    std::string errorBody;      // the error object as it came, for the explanation
    Usage usage;                // the latest usageMetadata (each event carries the totals so far)
    std::string modelVersion;   // the model that answered
    ModelStatus modelStatus;
    std::string thoughtHeading; // the heading of the latest thought summary ("Analyzing the Text")
    int thoughts = 0;           // thought parts so far
    std::string bare;           // lines outside any event that may form a JSON object (an error sent bare)
};

// Returns true when `text` grew.
bool FeedSse(SseReader& reader, const char* bytes, size_t size);

// The stream ended: an event without its closing blank line still counts. `cut`: the connection failed, so a
// half-received last event is dropped rather than reported as bad.
bool FinishSse(SseReader& reader, bool cut = false);

// A zero byte cannot be shown (text fields end there): it becomes U+FFFD, and nothing after it is lost.
void ReplaceZeroBytes(std::string& text);
