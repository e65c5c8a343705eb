/*
 * Chooses the thinking and safety settings of a request from the model's name, the writer's chosen
 * depth and the traits in the service's listing. AddCheckSettings writes them into the request,
 * and ThinkingConfig decides the form of the thinking part with the help of GeminiGeneration. Two
 * further pairs of functions turn depths and traits into text and back, so a change to one side of
 * a pair needs the same change to the other. Nothing is kept between calls.
 */
#include "generation_settings.h"

#include "models.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

using json = nlohmann::json;

const char* ThinkingName(Thinking thinking)
{
    switch (thinking) {
    case Thinking::Medium: return "medium";
    case Thinking::High: return "high";
    // Low shares the return after the switch, so a value outside the enum also yields "low" and
    // the result is never null.
    case Thinking::Low: break;
    }
    return "low";
}

bool ParseThinking(const std::string& name, Thinking& thinking)
{
    // Compares against ThinkingName itself, so the spellings cannot drift apart. The match is
    // exact, and `thinking` is left untouched when nothing matches.
    for (Thinking each : {Thinking::Low, Thinking::Medium, Thinking::High})
        if (name == ThinkingName(each)) {
            thinking = each;
            return true;
        }
    return false;
}

std::string ModelTraitsText(const ModelTraits& traits)
{
    const char* thinks = traits.thinks == ModelTraits::Thinks::Yes  ? "1"
                         : traits.thinks == ModelTraits::Thinks::No ? "0"
                                                                    : "?";
    return std::string("thinking=") + thinks + " input=" + std::to_string(traits.inputTokenLimit) +
           " output=" + std::to_string(traits.outputTokenLimit);
}

ModelTraits ParseModelTraits(const std::string& text)
{
    ModelTraits traits;
    std::istringstream words(text);
    std::string word;
    // Words may come in any order, and unknown ones or ones without '=' are skipped. If a name
    // comes twice, the later usable value wins.
    while (words >> word) {
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = word.substr(0, equals), value = word.substr(equals + 1);
        // strtol gives 0 for text without a leading number, and the tests for number > 0 then keep
        // the field at "not said".
        long number = std::strtol(value.c_str(), nullptr, 10);
        if (name == "thinking" && (value == "0" || value == "1"))
            traits.thinks = value == "1" ? ModelTraits::Thinks::Yes : ModelTraits::Thinks::No;
        else if (name == "input" && number > 0)
            traits.inputTokenLimit = number;
        else if (name == "output" && number > 0)
            traits.outputTokenLimit = number;
    }
    return traits;
}

static bool StartsWith(const std::string& text, const char* start)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(start, 0) == 0;
}

static bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int GeminiGeneration(const std::string& model)
{
    if (!StartsWith(model, "gemini-"))
        return 0;
    // 7 is the length of "gemini-"; `digits` is the position just after the number.
    size_t at = 7, digits = model.find_first_not_of("0123456789", at);
    // No digit, as in "gemini-flash-latest", gives 0. At most three digits keeps atoi far from
    // overflow.
    if (digits == at || digits - at > 3)
        return 0;
    int generation = std::atoi(model.c_str() + at) * 10;
    if (digits < model.size() && model[digits] == '.') {
        size_t minor = model.find_first_not_of("0123456789", digits + 1);
        // The difference includes the dot, so 4 allows a minor number of one to three digits;
        // "gemini-3." gives 0.
        if (minor == digits + 1 || minor - digits > 4)
            return 0;
        generation += std::min(std::atoi(model.c_str() + digits + 1), 9); // 3.10 still counts as a 3
        digits = minor;
    }
    // The number must end the name or be followed by '-': "gemini-2.5-flash" gives 25, "gemini-3x"
    // gives 0.
    return digits == model.size() || model[digits] == '-' ? generation : 0;
}

json ThinkingConfig(const std::string& model, Thinking thinking, const ModelTraits& traits)
{
    // A listing that says the model does not think overrides whatever its name suggests.
    if (!IsTextModel(model) || traits.thinks == ModelTraits::Thinks::No)
        return nullptr;
    int generation = GeminiGeneration(model);
    // A -latest alias carries no number, so it is treated like the current models, which take a
    // level.
    bool alias = generation == 0 && StartsWith(model, "gemini-") && EndsWith(model, "-latest");
    json config;
    // Tested before the listing's Yes, so a 2.5 model keeps its budget even when the listing says
    // it thinks.
    if (generation == 25) {
        // Gemini 2.5 thinks within a budget of tokens; 512 is the least every 2.5 model takes.
        config["thinkingBudget"] = thinking == Thinking::Low ? 512 : thinking == Thinking::Medium ? 2048 : 8192;
    } else if (generation >= 30 || alias || traits.thinks == ModelTraits::Thinks::Yes) {
        // Gemini 3 and later think at a level (the first Gemini 3 Pro knows only LOW and HIGH); MINIMAL is not taken
        // by every model, so the least asked for is LOW.
        const char* level = thinking == Thinking::Low ? "LOW" : thinking == Thinking::High ? "HIGH" : "MEDIUM";
        // The prefix covers "gemini-3-pro-preview" but not "gemini-3.1-pro", which keeps MEDIUM.
        if (thinking == Thinking::Medium && StartsWith(model, "gemini-3-pro"))
            level = "HIGH";
        config["thinkingLevel"] = level;
    } else {
        // For example gemini-2.0 with Unknown traits: generation 20, no alias, so nothing is sent
        // about thinking.
        return nullptr;
    }
    config["includeThoughts"] = true;
    return config;
}

// The four categories a request can adjust, switched off: the service's own default for current models, and what
// lets fiction and reporting about crime, war or abuse be proofread. The filters it does not let a request adjust
// still apply.
static json SafetySettings()
{
    json settings = json::array();
    for (const char* category : {"HARM_CATEGORY_HARASSMENT", "HARM_CATEGORY_HATE_SPEECH",
                                 "HARM_CATEGORY_SEXUALLY_EXPLICIT", "HARM_CATEGORY_DANGEROUS_CONTENT"})
        settings.push_back({{"category", category}, {"threshold", "OFF"}});
    return settings;
}

void AddCheckSettings(json& request, const std::string& model, Thinking thinking, const ModelTraits& traits)
{
    json config = ThinkingConfig(model, thinking, traits);
    // Skipping null keeps an empty thinkingConfig out of the request. Only this one key is set, so
    // other generationConfig values already there stay.
    if (!config.is_null())
        request["generationConfig"]["thinkingConfig"] = config;
    request["safetySettings"] = SafetySettings();
}
