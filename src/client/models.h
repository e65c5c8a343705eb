#pragma once
#include "explanation.h"
#include "generation_settings.h"

#include <atomic>
#include <string>
#include <vector>

// The models a key can use for a check, as the service lists them.

struct ModelInfo {
    std::string id;          // the name without "models/": what goes into a check's path
    std::string displayName;
    ModelTraits traits;      // what the listing says of its thinking and its limits
};

struct ModelList {
    std::vector<ModelInfo> models; // text models that offer generateContent, in the service's order
    std::string error;             // set when the listing failed: a text for one line of the dialog
    Outcome outcome;               // ... and what it tells, for Explain
};

struct ListModelsOptions {
    std::string apiKey;            // empty: the stored key
    long timeoutMs = 60000;
    const std::atomic<bool>* cancel = nullptr;
    double retryBaseSeconds = 1.0;
};

ModelList ListModels(const ListModelsOptions& options = {});

// The models in one page of the listing, and the token of the next page ("" on the last). Throws nlohmann's
// exceptions for a reply of another shape.
std::vector<ModelInfo> ParseModelPage(const std::string& body, std::string& nextPageToken);

// Whether a model answers a text check: speech, image, music, embedding, live, question-answering, agent, research,
// transcription and robotics models do not.
bool IsTextModel(const std::string& id);

// After `failing` was not found: the newest listed model of its family (pro, flash, flash-lite ...), a stable one
// before a preview of the same version; never `failing` itself; "" when the list has none.
std::string NewestOfFamily(const std::string& failing, const std::vector<ModelInfo>& models);
