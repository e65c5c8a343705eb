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
};

// Empty fields for a body of another shape (not JSON, a success, an HTML page).
ServiceError ParseServiceError(const std::string& body);

// A quota that lasts the day: waiting a few seconds cannot help.
bool IsDailyQuota(const ServiceError& error);
