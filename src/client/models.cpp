/*
 * Fetches the service's list of models and picks a replacement from it for a model that fails.
 * ListModels requests page after page, and ParseModelPage keeps the entries that can generate text
 * and hands back the token for the next page. NewestOfFamily then works on such a list without the
 * network, comparing family, version and stability read from the names alone. Inside ListModels,
 * JSON errors end up as a failed ModelList, but a direct caller of ParseModelPage has to expect
 * exceptions.
 */
#include "models.h"

#include "api_key.h"
#include "proofreading.h"
#include "service_call.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

using json = nlohmann::json;

// Bounds the loop in ListModels should the service keep sending page tokens.
static const int kMaxPages = 10;

std::vector<ModelInfo> ParseModelPage(const std::string& body, std::string& nextPageToken)
{
    json document = json::parse(body);
    std::vector<ModelInfo> models;
    // A missing token becomes an empty string, which is what ends the loop in ListModels.
    nextPageToken = document.value("nextPageToken", "");
    if (!document.contains("models"))
        return models; // a key with no models at all
    for (const json& model : document.at("models")) {
        // An entry without this list gets an empty array and is skipped. The reference keeps the
        // returned temporary alive for the rest of the round.
        const json& methods = model.value("supportedGenerationMethods", json::array());
        if (std::find(methods.begin(), methods.end(), "generateContent") == methods.end())
            continue;
        std::string name = model.at("name").get<std::string>();
        // rfind with position 0 tests the start of the name only; the prefix is 7 characters long.
        if (name.rfind("models/", 0) == 0)
            name.erase(0, 7);
        if (!IsValidModelName(name) || !IsTextModel(name))
            continue; // never put a name we could not send, or a model that cannot check, into the list
        ModelInfo info{name, model.value("displayName", ""), {}};
        // Without a boolean here the trait keeps its default, so "not stated" is not turned into
        // No.
        if (model.contains("thinking") && model["thinking"].is_boolean())
            info.traits.thinks = model["thinking"].get<bool>() ? ModelTraits::Thinks::Yes : ModelTraits::Thinks::No;
        // Each pair ties a field to the place in info it fills, so the loop has to finish before
        // info is moved into the list. Zero, negative and non-integer limits are ignored and leave
        // the default.
        for (auto [field, limit] : {std::pair<const char*, long*>{"inputTokenLimit", &info.traits.inputTokenLimit},
                                    {"outputTokenLimit", &info.traits.outputTokenLimit}})
            if (model.contains(field) && model[field].is_number_integer() && model[field].get<long>() > 0)
                *limit = model[field].get<long>();
        models.push_back(std::move(info));
    }
    return models;
}

// The added hyphen flushes the last word. "Gemini-2.5-Flash" gives "gemini", "2.5" and "flash";
// two hyphens in a row give an empty word.
static std::vector<std::string> Words(const std::string& id)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : id + "-") {
        if (c == '-') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return words;
}

// Kinds have to match a whole word, which is why "image" and "imagen" are both listed, while
// "embedding" counts anywhere inside a word.
bool IsTextModel(const std::string& id)
{
    static const char* const kOtherKinds[] = {"tts",   "image", "live",  "aqa",   "audio",    "imagen",        "veo",     "banana",
                                              "computer", "music", "lyria", "agent", "research", "transcription", "robotics"};
    for (const std::string& word : Words(id)) {
        if (word.find("embedding") != std::string::npos)
            return false;
        for (const char* kind : kOtherKinds)
            if (word == kind)
                return false;
    }
    return true;
}

namespace {

struct Generation {
    std::string family;   // "gemini-flash-lite"
    int major = -1, minor = 0; // -1: no version (an alias)
    bool stable = true;
};

// "gemini-2.5-flash-lite-preview-09-2025" gives family "gemini-flash-lite", version 2.5, not
// stable. Only the first purely numeric word is the version. Later numbers and mixed words such as
// "8b" are dropped, so they do not split a family.
Generation GenerationOf(const std::string& id)
{
    Generation generation;
    for (const std::string& word : Words(id)) {
        bool digits = word.find_first_of("0123456789") != std::string::npos;
        if (digits && generation.major < 0 && word.find_first_not_of("0123456789.") == std::string::npos) {
            generation.major = std::atoi(word.c_str());
            size_t dot = word.find('.');
            // The part after the dot is a number of its own, so 2.10 is newer than 2.5.
            generation.minor = dot == std::string::npos ? 0 : std::atoi(word.c_str() + dot + 1);
        } else if (word == "preview" || word == "exp" || word == "experimental") {
            generation.stable = false;
        } else if (!digits && !word.empty() && word != "latest") {
            generation.family += (generation.family.empty() ? "" : "-") + word;
        }
    }
    return generation;
}

// Stability decides only within one version: a 3.0 preview beats a stable 2.5. An alias has major
// -1 and loses to any name with a version. Equal generations give false both ways round, which
// NewestOfFamily uses to detect a tie.
bool Newer(const Generation& a, const Generation& b)
{
    if (a.major != b.major)
        return a.major > b.major;
    if (a.minor != b.minor)
        return a.minor > b.minor;
    return a.stable && !b.stable;
}

} // namespace

// Returns an empty string when the family has no other text model. The failing model's own version
// is not compared, so the answer can be older than it.
std::string NewestOfFamily(const std::string& failing, const std::vector<ModelInfo>& models)
{
    std::string family = GenerationOf(failing).family;
    std::string best;
    Generation bestGeneration;
    for (const ModelInfo& model : models) {
        Generation generation = GenerationOf(model.id);
        if (model.id == failing || generation.family != family || !IsTextModel(model.id))
            continue;
        // Of the same generation, the shorter name: no date or number after it.
        if (best.empty() || Newer(generation, bestGeneration) ||
            (!Newer(bestGeneration, generation) && model.id.size() < best.size())) {
            // With "gemini-2.5-flash-001" as best so far, "gemini-2.5-flash" ties on generation
            // and wins by its length.
            best = model.id;
            bestGeneration = generation;
        }
    }
    return best;
}

// A page token goes into the address: every byte but the unreserved ones is percent-encoded.
static std::string Escape(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum must not get a negative value and c >> 4 has to stay within the 16
    // digits. "+" becomes "%2B".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The list is built anew, so models from earlier pages are not returned when a later page fails.
static ModelList Failure(std::string text, Outcome outcome = {})
{
    ModelList list;
    list.error = std::move(text);
    list.outcome = std::move(outcome);
    return list;
}

static Outcome Refused(Refusal refusal)
{
    Outcome outcome;
    outcome.refusal = refusal;
    return outcome;
}

ModelList ListModels(const ListModelsOptions& options)
{
    try {
        // A key given in the options comes before the stored one.
        std::string key = options.apiKey.empty() ? GetApiKey() : options.apiKey;
        if (key.empty())
            return Failure("エラー: APIキーが設定されていません。", Refused(Refusal::NoKey));
        HttpRequest request;
        Refusal refusal = Refusal::None;
        std::string error = PrepareServiceRequest(request, key, &refusal);
        if (!error.empty())
            return Failure(error, Refused(refusal));
        request.method = "GET";
        CallOptions call;
        call.timeoutMs = options.timeoutMs;
        // Worked out once before the loop, so all pages share one deadline.
        call.deadline = RequestDeadline();
        call.cancel = options.cancel;
        call.retryBaseSeconds = options.retryBaseSeconds;

        ModelList list;
        std::string token;
        for (int page = 0; page < kMaxPages; ++page) {
            // Only the path changes from page to page; the rest of the prepared request is used
            // again.
            request.path = "/v1beta/models?pageSize=1000" + (token.empty() ? "" : "&pageToken=" + Escape(token));
            HttpReply reply = ExchangeWithRetries(request, call);
            if (reply.failure != HttpFailure::None)
                return Failure(FailureText(reply), TransportOutcome(reply));
            if (reply.status != 200) {
                ProofreadingResult result = InterpretReply(reply.status, reply.body);
                std::string message = ServiceErrorMessage(reply.body);
                // For these two statuses the service's message is preferred if it has one;
                // otherwise the general text for the status is shown.
                if ((reply.status == 400 || reply.status == 403) && !message.empty())
                    return Failure(message, result.outcome); // "API key not valid..." in the service's own words
                return Failure(result.text, result.outcome);
            }
            // Checked before parsing, so a broken connection is reported as such and not as a JSON
            // error.
            if (reply.cut)
                return Failure("エラー: 通信が途中で切れたため、モデルの一覧を受け取れませんでした。");
            // Overwrites the token just used with the one for the next page.
            std::vector<ModelInfo> models = ParseModelPage(reply.body, token);
            list.models.insert(list.models.end(), models.begin(), models.end());
            if (token.empty())
                break;
        }
        // Also reached when the page limit runs out with a token left; the models collected so far
        // are then returned without an error.
        return list;
    } catch (const std::exception& e) {
        return Failure(std::string("JSONパースエラー: ") + e.what());
    }
}
