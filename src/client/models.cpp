#include "models.h"

#include "api_key.h"
#include "proofreading.h"
#include "service_call.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using json = nlohmann::json;

static const int kMaxPages = 10;

std::vector<ModelInfo> ParseModelPage(const std::string& body, std::string& nextPageToken)
{
    json document = json::parse(body);
    std::vector<ModelInfo> models;
    nextPageToken = document.value("nextPageToken", "");
    if (!document.contains("models"))
        return models; // a key with no models at all
    for (const json& model : document.at("models")) {
        const json& methods = model.value("supportedGenerationMethods", json::array());
        if (std::find(methods.begin(), methods.end(), "generateContent") == methods.end())
            continue;
        std::string name = model.at("name").get<std::string>();
        if (name.rfind("models/", 0) == 0)
            name.erase(0, 7);
        if (!IsValidModelName(name))
            continue; // never put a name we could not send into the list
        models.push_back({name, model.value("displayName", "")});
    }
    return models;
}

// A page token goes into the address: every byte but the unreserved ones is percent-encoded.
static std::string Escape(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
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

static ModelList Failure(std::string text)
{
    ModelList list;
    list.error = std::move(text);
    return list;
}

ModelList ListModels(const ListModelsOptions& options)
{
    try {
        std::string key = options.apiKey.empty() ? GetApiKey() : options.apiKey;
        if (key.empty())
            return Failure("エラー: APIキーが設定されていません。");
        HttpRequest request;
        std::string error = PrepareServiceRequest(request, key);
        if (!error.empty())
            return Failure(error);
        request.method = "GET";
        CallOptions call;
        call.timeoutMs = options.timeoutMs;
        call.deadline = RequestDeadline();
        call.cancel = options.cancel;
        call.retryBaseSeconds = options.retryBaseSeconds;

        ModelList list;
        std::string token;
        for (int page = 0; page < kMaxPages; ++page) {
            request.path = "/v1beta/models?pageSize=1000" + (token.empty() ? "" : "&pageToken=" + Escape(token));
            HttpReply reply = ExchangeWithRetries(request, call);
            if (reply.failure != HttpFailure::None)
                return Failure(FailureText(reply));
            if (reply.status != 200) {
                std::string message = ServiceErrorMessage(reply.body);
                if ((reply.status == 400 || reply.status == 403) && !message.empty())
                    return Failure(message); // "API key not valid..." in the service's own words
                return Failure(InterpretReply(reply.status, reply.body).text);
            }
            if (reply.cut)
                return Failure("エラー: 通信が途中で切れたため、モデルの一覧を受け取れませんでした。");
            std::vector<ModelInfo> models = ParseModelPage(reply.body, token);
            list.models.insert(list.models.end(), models.begin(), models.end());
            if (token.empty())
                break;
        }
        return list;
    } catch (const std::exception& e) {
        return Failure(std::string("JSONパースエラー: ") + e.what());
    }
}
