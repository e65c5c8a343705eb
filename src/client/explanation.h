#pragma once
#include "http.h"

#include <string>

// One plain Japanese line that says why a check gave no (whole) advice and what the writer can do. The result
// texts stay as they are; this line goes in front of them (the window's advice pane, the CLI's standard error).

enum class Frontend { Window, Cli }; // what to do is said in the words of the one that shows it

// A check stopped before any contact with the service.
enum class Refusal { None, NoKey, BadKey, BadModel, BadHost, BadManuscript, Internal };

// What the end of a check tells. The request fills it; Explain reads nothing else.
struct Outcome {
    Refusal refusal = Refusal::None;
    HttpFailure failure = HttpFailure::None;
    TransportError error = TransportError::Other;
    unsigned long errorCode = 0;
    std::string layer;        // the transport whose codes these are ("libcurl", "WinHTTP")
    long status = 0;          // the reply's HTTP status
    std::string body;         // the reply's body when it was not a success (google.rpc.Status)
    std::string finishReason; // the first candidate's
    std::string blockReason;  // the prompt was refused (promptFeedback)
    std::string blockMessage; // ... in the service's own words (blockReasonMessage)
    bool anyText = false;     // some of the model's text arrived
    bool unreadable = false;  // a success whose body could not be read
    bool cut = false;         // the connection broke in the middle of the reply
    bool damaged = false;     // part of a stream could not be read
    bool streamError = false; // the stream reported a failure in the middle
    std::string model;
};

// "" when there is nothing to explain: whole advice, or a check the writer cancelled.
std::string Explain(const Outcome& outcome, Frontend frontend);

// A wait before the next try, counted down a second at a time.
enum class RetryCause { Busy, MinuteQuota, Timeout };
struct RetryWait {
    int attempt = 2;  // the try that follows the wait
    int attempts = 3;
    int secondsLeft = 0; // 0: the wait is over, the try begins
    RetryCause cause = RetryCause::Busy;
};
std::string RetryNotice(const RetryWait& wait);
