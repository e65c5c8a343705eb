#pragma once
#include "explanation.h"
#include "http.h"
#include "proofreading.h"

#include <atomic>
#include <functional>
#include <string>

// What a check and a model listing share: the key and the endpoint, the exchange with its retries, and the
// texts for a failed exchange.

extern const char kUnexpectedText[];

struct CallOptions {
    long timeoutMs = 60000;                    // for each network phase
    long silenceMs = 0;                        // how long a reply may be silent; 0: timeoutMs
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* cancel = nullptr;
    // Called when a wait before another try begins, again each time a second of it has passed, and with 0 seconds
    // left as the try begins.
    std::function<void(const RetryWait& wait)> onRetryWait;
    double retryBaseSeconds = 1.0;
    // A request that went out and then timed out may have been answered (and billed): a listing is sent again, a
    // check is not.
    bool resendAfterTimeout = true;
};

// Checks the key and BREVITA_API_HOST and fills the request's address and headers; an error text when they
// cannot be used (nothing is contacted then), and which of them it was.
std::string PrepareServiceRequest(HttpRequest& request, const std::string& key, Refusal* refusal = nullptr);

// The exchange, tried again (at most three times in all) when the reply says so (408, 500, 502, 503, a quota per minute
// whose wait is at most a minute) or a phase timed out.
// `beforeAttempt` runs before each try, to reset what a streamed reply had collected.
HttpReply ExchangeWithRetries(HttpRequest& request, const CallOptions& options,
                              const std::function<void()>& beforeAttempt = {});

// The text for an exchange that failed before a usable reply (failure other than None); empty for None.
std::string FailureText(const HttpReply& reply);
// ... and what it tells, for Explain.
Outcome TransportOutcome(const HttpReply& reply);

// The service's own explanation in an error reply ({"error": {"message": ...}}), or "".
std::string ServiceErrorMessage(const std::string& body);

// At most the first few KiB of a body, for an error text (never a split character).
std::string BodyExcerpt(const std::string& body);

// The deadline for a whole request: `seconds` (five minutes by default), or BREVITA_REQUEST_DEADLINE seconds (for
// tests).
std::chrono::steady_clock::time_point RequestDeadline(double seconds = 300.0);
