#pragma once
#include "proofreading.h"
#include "text/locate.h"
#include "text/manuscript_parts.h"
#include "text/suggestions.h"

#include <functional>
#include <string>
#include <vector>

// The check of a whole manuscript, in parts when it is long: the one function the window, the command line and the
// language server call. A manuscript longer than the part size (or whose suggestion list would not fit the model's
// output, or that is over its input limit) is split at headings, else at paragraph breaks; the parts go out in
// parallel, each part's suggestions are located in the whole manuscript and merged in text order, and the advice
// mode gives one section per part. A part that fails keeps the others' results and says which part it was.

struct PartsProgress {
    size_t done = 0, total = 1; // 「3 / 8 部分」
    size_t failed = 0;
};

struct PartsOptions {
    size_t partChars = 20000; // longer manuscripts go in parts (code points); 0: only when a limit asks for it
    int parallel = 3;         // parts at once
    // Called (from the parts' threads, one call at a time) each time a part ends.
    std::function<void(const PartsProgress& progress)> onProgress;
};

struct PartResult {
    TextPart range;             // where the part is in the whole manuscript
    ProofreadingResult result;  // its own check
    bool whole = false;         // ended with its whole answer
    std::string note;           // why its list may be incomplete, when it does not follow the form
    // Suggestions mode: its list, located in the whole manuscript.
    std::string summary;
    std::vector<Suggestion> suggestions;
    std::vector<Located> located;
};

struct ManuscriptCheck {
    // The whole: for advice, a section per part; for suggestions, the merged list as the service's JSON (so the
    // screen reads it as it reads one reply); notes for failed parts after the model's text. isAdvice only when
    // every part ended whole; outcome is the first failed part's.
    ProofreadingResult result;
    std::vector<PartResult> parts;
    // Suggestions mode: the merged list in text order, located in the whole manuscript.
    std::string summary;
    std::vector<Suggestion> suggestions;
    std::vector<Located> located;
    std::vector<size_t> failedParts; // indexes into parts
};

// How a manuscript will be split for the model (its listed limits in options.traits; a count of tokens asked of
// the service only when the text may be near its input limit).
std::vector<TextPart> PlanParts(const std::string& manuscript, const ProofreadOptions& options,
                                const PartsOptions& parts);

// options.onText, when set, gets the whole so far: advice sections in order (only ever growing), or for
// suggestions a list in the service's JSON that grows as parts' items complete.
ManuscriptCheck CheckManuscript(const std::string& manuscript, const ProofreadOptions& options,
                                const PartsOptions& parts = {});

// Runs one part again (「この部分を再実行」) and merges anew.
void RecheckPart(ManuscriptCheck& check, const std::string& manuscript, size_t part, const ProofreadOptions& options);

// The service's token count for a text (countTokens, free of charge); negative when it could not be had.
long CountTokens(const std::string& text, const ProofreadOptions& options);

// 「第 2 部分（全 5 部分）」
std::string PartName(size_t part, size_t total);
