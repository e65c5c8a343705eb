/*
 * Turns the body of an error reply into a ServiceError, which the retry logic and the error texts
 * can use without touching JSON. ParseServiceError accepts any body: each field is read only after
 * its type is checked, and what is absent keeps its default. The two quota tests read the fields
 * it filled and need no JSON themselves.
 */
#include "service_error.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>

using json = nlohmann::json;

static std::string Text(const json& object, const char* name)
{
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// A substring match, because "@type" holds a whole type URL with the type's name at its end.
static bool IsType(const json& detail, const char* type)
{
    return Text(detail, "@type").find(type) != std::string::npos;
}

ServiceError ParseServiceError(const std::string& body)
{
    ServiceError error;
    // With exceptions off, a body that is not JSON gives a discarded value, which is neither array
    // nor object and so leaves through the empty return below.
    json document = json::parse(body, nullptr, false);
    if (document.is_array() && document.size() == 1) // a stream's error may come as a list of one
        document = document[0];
    if (!document.is_object() || !document.contains("error") || !document["error"].is_object())
        return error;
    const json& status = document["error"];
    if (status.contains("code") && status["code"].is_number_integer())
        error.code = status["code"].get<long>();
    error.status = Text(status, "status");
    error.message = Text(status, "message");
    // The message names the limit too ("..., limit: 0, model: ..."), also where no QuotaFailure is attached.
    size_t limit = error.message.find("limit: 0");
    // "limit: 0" is 8 characters long, so limit + 8 is the character after the zero. A comma or
    // the end of the message there means a limit of 0; another digit means a longer number. The
    // position is tested first, so nothing is indexed when the phrase is absent.
    if (error.code == 429 || error.status == "RESOURCE_EXHAUSTED")
        error.zeroQuota = limit != std::string::npos &&
                          (limit + 8 == error.message.size() || !std::isdigit(static_cast<unsigned char>(
                                                                      error.message[limit + 8])));
    if (!status.contains("details") || !status["details"].is_array())
        return error;
    for (const json& detail : status["details"]) {
        if (!detail.is_object())
            continue;
        if (IsType(detail, "google.rpc.ErrorInfo")) {
            error.reason = Text(detail, "reason");
        } else if (IsType(detail, "google.rpc.RetryInfo")) {
            std::string delay = Text(detail, "retryDelay"); // a Duration: "17s", "0.5s"
            // atof stops at the unit, so "17s" gives 17. Without the final "s" the delay stays
            // negative, meaning none was named.
            if (!delay.empty() && delay.back() == 's')
                error.retryDelay = std::atof(delay.c_str());
        } else if (IsType(detail, "google.rpc.QuotaFailure") && detail.contains("violations") &&
                   detail["violations"].is_array()) {
            for (const json& violation : detail["violations"]) {
                if (!violation.is_object())
                    continue;
                // An id that is missing is stored as "", so a non-empty list means that some
                // violation was reported.
                error.quotaIds.push_back(Text(violation, "quotaId"));
                const json* value = violation.contains("quotaValue") ? &violation["quotaValue"] : nullptr;
                // The value may come as a string or as a number, so both forms of zero count.
                if (value && ((value->is_string() && value->get<std::string>() == "0") ||
                              (value->is_number() && value->get<double>() == 0.0)))
                    error.zeroQuota = true;
                // The first violation that names a model wins.
                if (violation.contains("quotaDimensions") && violation["quotaDimensions"].is_object() &&
                    error.quotaModel.empty())
                    error.quotaModel = Text(violation["quotaDimensions"], "model");
            }
        }
    }
    return error;
}

bool IsDailyQuota(const ServiceError& error)
{
    for (const std::string& id : error.quotaIds)
        if (id.find("PerDay") != std::string::npos)
            return true;
    return false;
}

bool IsZeroQuota(const ServiceError& error)
{
    return error.zeroQuota;
}
