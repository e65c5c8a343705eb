#pragma once
#include "proofreading.h"

#include <string>

// The request for a list of suggestions the writer can apply one by one, instead of prose advice.

extern const char kSuggestionsInstruction[];

// The compact JSON request: the instruction and the manuscript, and a generationConfig that asks for JSON in the
// shape {summary, suggestions: [{category, original, replacement, reason}]}. Throws nlohmann::json's type_error
// when the manuscript is not valid UTF-8.
std::string BuildSuggestionsRequestBody(const std::string& manuscript, const std::string& model = kDefaultModel,
                                        Thinking thinking = Thinking::Low, const ModelTraits& traits = {});
