#pragma once
#include <string>
#include <vector>

// The service's error reply (google.rpc.Status): {"error": {code, message, status, details: [...]}}.

struct ServiceError {
    long code = 0;
    std::string status;  // "INVALID_ARGUMENT", "RESOURCE_EXHAUSTED" ...
    std::string message; // the service's own words, in English
    std::string reason;  // google.rpc.ErrorInfo's reason: "API_KEY_INVALID" ...
    double retryDelay = -1.0;           // google.rpc.RetryInfo's wait in seconds; negative when none is named
    std::vector<std::string> quotaIds;  // google.rpc.QuotaFailure's violations, "...PerDay...", "...PerMinute..."
    std::string quotaModel;             // the model a quota violation names
    bool zeroQuota = false;             // a violated quota of 0 ("limit: 0"): none at all for this key and model
};

// Empty fields for a body of another shape (not JSON, a success, an HTML page).
ServiceError ParseServiceError(const std::string& body);

// A quota that lasts the day: waiting a few seconds cannot help.
bool IsDailyQuota(const ServiceError& error);

// No quota at all (the free tier does not include the model): it never resets, so waiting cannot help.
bool IsZeroQuota(const ServiceError& error);
