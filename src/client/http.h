#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One HTTPS exchange (POST, or GET for listings). Each platform has its own implementation (libcurl, WinHTTP); everything above this
// interface is shared.

struct HttpRequest {
    std::string method = "POST";      // "POST" sends `body`; "GET" sends none
    std::string host;                 // DNS name or IP address (IPv6 without brackets)
    int port = 443;
    std::string path;                 // absolute path and query
    std::string userAgent;
    std::vector<std::string> headers; // "Name: value" lines
    std::string body;
    std::string caBundle;             // PEM file of trusted CAs instead of the system's; empty: the system's
    long timeoutMs = 60000;           // each of resolve, connect and send
    long silenceMs = 0;               // the reply may be silent this long, counted from its last byte; 0: timeoutMs
    // The whole exchange ends here, however slowly data keeps trickling in. Default: no deadline of its own.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    size_t maxBodyBytes = 8u << 20;   // a longer reply is cut off here (a broken or hostile service)
    const std::atomic<bool>* cancel = nullptr; // the transfer stops soon after this turns true
    // Called with each piece of the body as it arrives, and the reply's HTTP status.
    std::function<void(long status, const char* data, size_t size)> onData;
};

// Where an exchange stopped. The names follow the steps of a WinHTTP exchange; libcurl's failures are mapped
// onto the step that matches them.
enum class HttpFailure {
    None,        // a reply arrived (its body may be cut short when the connection failed in the middle)
    Open,        // no session could be started
    Connect,     // the connection could not be set up (WinHTTP only: no network contact yet)
    OpenRequest, // the request could not be prepared
    Send,        // resolve, connect, TLS or sending failed, time-outs included
    Receive,     // the request went out but no reply came
    Cancelled,   // the caller asked to stop
    Deadline,    // the whole exchange took longer than its deadline
    TooLarge,    // the reply grew past maxBodyBytes
    CaBundle,    // the CA file to trust is not a readable regular file of a sane size
};

// What a Send or Receive failure was, in words a user can act on; each platform sorts its own codes.
enum class TransportError {
    Other,
    Resolve,        // the host name was not found (offline, or no DNS)
    Proxy,          // the proxy could not be found, reached or configured
    Connect,        // nobody answered at the address (refused, unreachable)
    Timeout,        // a phase took longer than its time-out
    Tls,            // the secure connection could not be negotiated
    Certificate,    // the server's certificate could not be trusted
    ConnectionLost, // the connection ended before a (whole) reply
};

// The layer's own name, shown with its codes: "libcurl" or "WinHTTP".
extern const char kHttpLayer[];
TransportError ClassifyTransportError(unsigned long code);

struct HttpReply {
    HttpFailure failure = HttpFailure::None;
    unsigned long errorCode = 0; // the platform's code for Send and Receive failures
    TransportError error = TransportError::Other; // ... sorted
    bool timedOut = false;       // a Send or Receive failure that was a time-out
    long status = 0;             // HTTP status, when a reply arrived
    bool cut = false;            // failure None, but the connection failed after the status: the body is partial
    bool framed = true;          // the protocol marked the body's end (a length, chunks, HTTP/2); false: it simply
                                 // ended with the connection, so a cut cannot be told from the end
    std::string body;
};

HttpReply HttpExchange(const HttpRequest& request);
