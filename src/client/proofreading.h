#pragma once
#include "explanation.h"
#include "generation_settings.h"
#include "usage.h"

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
    Usage usage;                // what the check used, as the service counted it
    std::string modelVersion;   // the model that answered (an alias's current target); empty when not named
    ModelStatus modelStatus;    // its stage, when the reply names one
    double thinkingSeconds = 0; // from the request's start to the first words of the answer
};

// While the model thinks, before its first words: the heading of its latest thought summary, and how long.
struct ThinkingProgress {
    std::string heading; // "" until a summary arrives
    double seconds = 0;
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
    ModelTraits traits;                        // what the model listing says of the model, when known
    long timeoutMs = 60000;                    // for each network phase up to the request; the whole request has a
                                               // deadline too
    long silenceMs = 0;                        // how long the reply may be silent; 0: as the thinking depth asks
                                               // (2 min for low, 10 min for medium and high)
    const std::atomic<bool>* cancel = nullptr; // ends the request early when it turns true
    // Set: the advice streams in, and this is called with the text so far each time it grows.
    std::function<void(const std::string& textSoFar)> onText;
    // Called while the check waits to try again (the service is busy, or a quota per minute is used up): when the
    // wait begins, each second after, and with 0 seconds left as the next try begins.
    std::function<void(const RetryWait& wait)> onRetryWait;
    // Set: called while the model thinks (streamed checks), each time a thought summary arrives.
    std::function<void(const ThinkingProgress& progress)> onThinking;
    double retryBaseSeconds = 1.0; // the first back-off; it doubles with each attempt
};

// The silence limit and the whole request's deadline for a thinking depth.
long SilenceLimitMs(Thinking thinking);

// Letters, digits, '.', '-' and '_' only: the name becomes part of the request's path.
bool IsValidModelName(const std::string& model);

// The compact JSON request for the manuscript behind the instruction, with the model's thinking and the safety
// settings. Throws nlohmann::json's type_error when the manuscript is not valid UTF-8.
std::string BuildRequestBody(const std::string& manuscript, const std::string& model = kDefaultModel,
                             Thinking thinking = Thinking::Low, const ModelTraits& traits = {});

// The advice in a reply body: every text part of the first candidate, joined in order, thoughts skipped. A stop
// other than the service's normal one adds a line saying so, and is not complete advice.
ProofreadingResult InterpretReply(long httpStatus, const std::string& body);

// The whole request: key file, body, HTTPS exchange, reply. Never throws.
ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options = {});

// The result text alone.
std::string CallGeminiAPI(const std::string& manuscript);
