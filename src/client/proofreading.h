#pragma once
#include "explanation.h"
#include "generation_settings.h"

#include <atomic>
#include <functional>
#include <string>

// Turns a manuscript into the editor's advice from the Gemini API, or into a Japanese error text.

extern const char kDefaultModel[];
extern const char kInstructionPrefix[];
extern const char kCancelledText[]; // the result of a cancelled request, also shown at once by the screen
extern const char kNoKeyText[];     // the result of a check with no key stored

struct ProofreadingResult {
    std::string text;
    bool isAdvice = false;      // false: text is an error text, or output that ended early (a line says why)
    bool modelNotFound = false; // the service does not know the model (any more)
    size_t modelTextSize = 0;   // text begins with this many bytes of the model's own output; note lines follow
    Outcome outcome;            // what the check's end tells, for Explain (explanation.h)
};

enum class CheckKind {
    Advice,      // the editor's advice as prose
    Suggestions, // a JSON list of suggestions the writer can apply (see text/suggestions.h)
};

struct ProofreadOptions {
    std::string model = kDefaultModel;
    std::string apiKey;                        // empty: the stored key (api_key.txt)
    CheckKind kind = CheckKind::Advice;
    Thinking thinking = Thinking::Low;
    long timeoutMs = 60000;                    // for each network phase; the whole request has a deadline too
    const std::atomic<bool>* cancel = nullptr; // ends the request early when it turns true
    // Set: the advice streams in, and this is called with the text so far each time it grows.
    std::function<void(const std::string& textSoFar)> onText;
    // Called while the check waits to try again (the service is busy, or a quota per minute is used up): when the
    // wait begins, each second after, and with 0 seconds left as the next try begins.
    std::function<void(const RetryWait& wait)> onRetryWait;
    double retryBaseSeconds = 1.0; // the first back-off; it doubles with each attempt
};

// Letters, digits, '.', '-' and '_' only: the name becomes part of the request's path.
bool IsValidModelName(const std::string& model);

// The compact JSON request for the manuscript behind the instruction, with the model's thinking and the safety
// settings. Throws nlohmann::json's type_error when the manuscript is not valid UTF-8.
std::string BuildRequestBody(const std::string& manuscript, const std::string& model = kDefaultModel,
                             Thinking thinking = Thinking::Low);

// The advice in a reply body: every text part of the first candidate, joined in order, thoughts skipped. A stop
// other than the service's normal one adds a line saying so, and is not complete advice.
ProofreadingResult InterpretReply(long httpStatus, const std::string& body);

// The whole request: key file, body, HTTPS exchange, reply. Never throws.
ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options = {});

// The result text alone.
std::string CallGeminiAPI(const std::string& manuscript);
