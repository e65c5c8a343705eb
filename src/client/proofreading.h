#pragma once
#include <atomic>
#include <string>

// Turns a manuscript into the editor's advice from the Gemini API, or into a Japanese error text.

extern const char kDefaultModel[];
extern const char kInstructionPrefix[];

struct ProofreadingResult {
    std::string text;
    bool isAdvice = false; // false: text is an error text
};

struct ProofreadOptions {
    std::string model = kDefaultModel;
    long timeoutMs = 60000;                    // for each network phase
    const std::atomic<bool>* cancel = nullptr; // ends the request early when it turns true
};

// The compact JSON request for the manuscript behind the instruction. Throws nlohmann::json's type_error
// when the manuscript is not valid UTF-8.
std::string BuildRequestBody(const std::string& manuscript);

// The advice in a reply body: every text part of the first candidate, joined in order, thoughts skipped.
ProofreadingResult InterpretReply(long httpStatus, const std::string& body);

// The whole request: key file, body, HTTPS exchange, reply. Never throws.
ProofreadingResult Proofread(const std::string& manuscript, const ProofreadOptions& options = {});

// The result text alone.
std::string CallGeminiAPI(const std::string& manuscript);
