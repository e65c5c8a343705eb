#pragma once
#include <nlohmann/json.hpp>

#include <string>

// What every check asks of the model besides the manuscript: how deeply it thinks, and which safety filters stop it.

// How much the model may think before it answers, as the writer chose it (「思考の深さ」, --thinking).
enum class Thinking { Low, Medium, High };

const char* ThinkingName(Thinking thinking); // "low", "medium", "high"
bool ParseThinking(const std::string& name, Thinking& thinking);

// What the service's model listing says of a model (models.list: thinking, inputTokenLimit, outputTokenLimit).
// Zero and Unknown: the listing did not say, and the model's name decides.
struct ModelTraits {
    enum class Thinks { Unknown, Yes, No } thinks = Thinks::Unknown;
    long inputTokenLimit = 0;
    long outputTokenLimit = 0;
};

// The traits as one settings line's value ("thinking=1 input=1048576 output=65536"), and back; a value that cannot
// be read gives Unknown and zeros.
std::string ModelTraitsText(const ModelTraits& traits);
ModelTraits ParseModelTraits(const std::string& text);

// The family's generation in a name "gemini-N[.M]-...": N*10+M, M at most 9 (30 for gemini-3, 25 for gemini-2.5),
// 0 for a name without one (an alias, another family).
int GeminiGeneration(const std::string& model);

// generationConfig.thinkingConfig for the model: a level (LOW/MEDIUM/HIGH) for Gemini 3 and later and the -latest
// aliases, a budget in tokens for Gemini 2.5, null for models that do not think; never both. Thought summaries are
// asked for, so bytes keep flowing while the model thinks.
nlohmann::json ThinkingConfig(const std::string& model, Thinking thinking, const ModelTraits& traits = {});

// Adds the thinking config and the safety settings to a generateContent request.
void AddCheckSettings(nlohmann::json& request, const std::string& model, Thinking thinking,
                      const ModelTraits& traits = {});
