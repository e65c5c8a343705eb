#pragma once
#include <nlohmann/json.hpp>

#include <string>

// What every check asks of the model besides the manuscript: how deeply it thinks, and which safety filters stop it.

// How much the model may think before it answers, as the writer chose it (「思考の深さ」, --thinking).
enum class Thinking { Low, Medium, High };

const char* ThinkingName(Thinking thinking); // "low", "medium", "high"
bool ParseThinking(const std::string& name, Thinking& thinking);

// generationConfig.thinkingConfig for the model: a level for Gemini 3 and the -latest aliases, a budget in tokens for
// Gemini 2.5, null for models that do not think (or whose way of thinking is not known).
nlohmann::json ThinkingConfig(const std::string& model, Thinking thinking);

// Adds the thinking config and the safety settings to a generateContent request.
void AddCheckSettings(nlohmann::json& request, const std::string& model, Thinking thinking);
