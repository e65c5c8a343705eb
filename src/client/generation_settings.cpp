#include "generation_settings.h"

#include "models.h"

using json = nlohmann::json;

const char* ThinkingName(Thinking thinking)
{
    switch (thinking) {
    case Thinking::Medium: return "medium";
    case Thinking::High: return "high";
    case Thinking::Low: break;
    }
    return "low";
}

bool ParseThinking(const std::string& name, Thinking& thinking)
{
    for (Thinking each : {Thinking::Low, Thinking::Medium, Thinking::High})
        if (name == ThinkingName(each)) {
            thinking = each;
            return true;
        }
    return false;
}

static bool StartsWith(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

static bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

json ThinkingConfig(const std::string& model, Thinking thinking)
{
    if (!IsTextModel(model))
        return nullptr;
    // Gemini 3 thinks at a level (the first Gemini 3 Pro knows only LOW and HIGH); the -latest aliases point at it.
    if (StartsWith(model, "gemini-3") || (StartsWith(model, "gemini-") && EndsWith(model, "-latest"))) {
        const char* level = thinking == Thinking::Low ? "LOW" : thinking == Thinking::High ? "HIGH" : "MEDIUM";
        if (thinking == Thinking::Medium && StartsWith(model, "gemini-3-pro"))
            level = "HIGH";
        return {{"thinkingLevel", level}};
    }
    // Gemini 2.5 thinks within a budget of tokens; 512 is the least every 2.5 model takes.
    if (StartsWith(model, "gemini-2.5-"))
        return {{"thinkingBudget", thinking == Thinking::Low ? 512 : thinking == Thinking::Medium ? 2048 : 8192}};
    return nullptr;
}

// The four categories a request can adjust, each blocked only where the harm is likely: fiction and reporting about
// crime, war or abuse are manuscripts too.
static json SafetySettings()
{
    json settings = json::array();
    for (const char* category : {"HARM_CATEGORY_HARASSMENT", "HARM_CATEGORY_HATE_SPEECH",
                                 "HARM_CATEGORY_SEXUALLY_EXPLICIT", "HARM_CATEGORY_DANGEROUS_CONTENT"})
        settings.push_back({{"category", category}, {"threshold", "BLOCK_ONLY_HIGH"}});
    return settings;
}

void AddCheckSettings(json& request, const std::string& model, Thinking thinking)
{
    json config = ThinkingConfig(model, thinking);
    if (!config.is_null())
        request["generationConfig"]["thinkingConfig"] = config;
    request["safetySettings"] = SafetySettings();
}
