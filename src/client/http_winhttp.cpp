// HTTPS through WinHTTP (Windows).
#include "http.h"
#include "utf16_win32.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>

// The flag is optional: a request without one cannot be cancelled. It is polled before the session
// opens and once per round of the read loop, so a WinHTTP call that is already waiting is not
// interrupted by it.
static bool Cancelled(const HttpRequest& request)
{
    return request.cancel && request.cancel->load();
}

const char kHttpLayer[] = "WinHTTP";

// Folds WinHTTP's codes into the few kinds the callers tell apart. A server that wants a client
// certificate counts as Tls, not Certificate, because nothing is wrong with the server's own
// certificate. Unlisted codes become Other.
TransportError ClassifyTransportError(unsigned long code)
{
    switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return TransportError::Resolve;
    case ERROR_WINHTTP_AUTODETECTION_FAILED:
    case ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT:
    case ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT:
    case ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR: return TransportError::Proxy;
    case ERROR_WINHTTP_CANNOT_CONNECT: return TransportError::Connect;
    case ERROR_WINHTTP_TIMEOUT: return TransportError::Timeout;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return TransportError::Tls;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT: return TransportError::Certificate;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return TransportError::ConnectionLost;
    default: return TransportError::Other;
    }
}

// Call this directly after the WinHTTP call that failed: GetLastError holds the thread's latest
// error, and another API call, closing a handle included, may overwrite it. HttpExchange reads
// timedOut to decide on a second try.
static void Fail(HttpReply& reply, HttpFailure failure)
{
    reply.failure = failure;
    reply.errorCode = GetLastError();
    reply.error = ClassifyTransportError(reply.errorCode);
    reply.timedOut = reply.errorCode == ERROR_WINHTTP_TIMEOUT;
}

// One attempt with the given proxy access type. The three handles depend on each other (session,
// connection, request), so each early return closes those already open, innermost first.
static HttpReply Exchange(const HttpRequest& request, DWORD access)
{
    HttpReply reply;
    if (Cancelled(request)) {
        reply.failure = HttpFailure::Cancelled;
        return reply;
    }
    HINTERNET session = WinHttpOpen(WideFromUtf8(request.userAgent).c_str(), access, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) {
        reply.failure = HttpFailure::Open;
        return reply;
    }
    // The receive time-out is the silence limit: it applies to each wait for the reply's headers or its next bytes.
    int timeout = static_cast<int>(request.timeoutMs);
    // A silenceMs of 0 falls back to the general limit: with timeoutMs 30000 and silenceMs 0 all
    // four time-outs are 30000.
    int silence = static_cast<int>(request.silenceMs > 0 ? request.silenceMs : request.timeoutMs);
    // The order is resolve, connect, send, receive. They are set on the session before the
    // connection and request are made, which take them over from it.
    WinHttpSetTimeouts(session, timeout, timeout, timeout, silence);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3; // 1.2 or newer
    WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);

    HINTERNET connection = WinHttpConnect(session, WideFromUtf8(request.host).c_str(),
                                          static_cast<INTERNET_PORT>(request.port), 0);
    if (!connection) {
        WinHttpCloseHandle(session);
        reply.failure = HttpFailure::Connect;
        return reply;
    }
    HINTERNET handle = WinHttpOpenRequest(connection, WideFromUtf8(request.method).c_str(), WideFromUtf8(request.path).c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!handle) {
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
        reply.failure = HttpFailure::OpenRequest;
        return reply;
    }

    std::wstring headers;
    for (const std::string& line : request.headers)
        headers += WideFromUtf8(line) + L"\r\n";
    // Any method but GET sends the body. Its size is passed both as the data given here and as the
    // total, so the whole body goes out in this one call and no separate write follows.
    bool post = request.method != "GET";
    DWORD size = post ? static_cast<DWORD>(request.body.size()) : 0;
    if (!WinHttpSendRequest(handle, headers.c_str(), static_cast<DWORD>(-1),
                            post ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA, size, size, 0)) {
        Fail(reply, HttpFailure::Send);
    } else if (!WinHttpReceiveResponse(handle, nullptr)) {
        Fail(reply, HttpFailure::Receive);
    } else {
        // The number flag makes WinHTTP store the status as a DWORD instead of text. If the query
        // fails, status stays 0.
        DWORD status = 0, length = sizeof status;
        WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &length, WINHTTP_NO_HEADER_INDEX);
        reply.status = static_cast<long>(status);
        // Without a length or chunks the body ends with the connection, and a cut looks like its end.
        wchar_t value[64];
        // The size goes in as the buffer's bytes, not characters, and comes back changed, so it is
        // set again before the second query.
        DWORD valueSize = sizeof value;
        // Only the header's presence counts here; its value is not read.
        bool hasLength = WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, value,
                                             &valueSize, WINHTTP_NO_HEADER_INDEX);
        valueSize = sizeof value;
        bool chunked = WinHttpQueryHeaders(handle, WINHTTP_QUERY_TRANSFER_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX, value,
                                           &valueSize, WINHTTP_NO_HEADER_INDEX) &&
                       std::wstring(value).find(L"chunked") != std::wstring::npos;
        reply.framed = hasLength || chunked;
        // Cancel and deadline are checked between waits, so a wait in progress can overrun the
        // deadline until data arrives or the receive time-out ends it. Whatever ends the loop, the
        // body collected so far stays in the reply.
        for (;;) {
            if (Cancelled(request)) {
                reply.failure = HttpFailure::Cancelled;
                break;
            }
            if (std::chrono::steady_clock::now() >= request.deadline) {
                reply.failure = HttpFailure::Deadline;
                break;
            }
            DWORD available = 0, read = 0;
            if (!WinHttpQueryDataAvailable(handle, &available)) {
                reply.cut = true; // what arrived so far is the reply, but only part of it
                break;
            }
            // Success with zero bytes is how WinHTTP reports the end of the body, unlike the
            // failures that set cut.
            if (available == 0)
                break;
            std::string chunk(available, '\0');
            if (!WinHttpReadData(handle, &chunk[0], available, &read)) {
                reply.cut = true;
                break;
            }
            // Checked before appending, so the body never exceeds the limit. With a limit of 1000
            // and 900 bytes held, a chunk of 200 is dropped whole, and onData does not see it
            // either.
            if (reply.body.size() + read > request.maxBodyBytes) {
                reply.failure = HttpFailure::TooLarge;
                break;
            }
            reply.body.append(chunk.data(), read);
            // The callback runs on this thread and gets the bytes of error replies too, so it has
            // to look at the status.
            if (request.onData)
                request.onData(reply.status, chunk.data(), read);
        }
    }
    WinHttpCloseHandle(handle);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return reply;
}

// The system's proxy settings, automatic configuration included (Windows 8.1 and later). Where that access type is
// refused (older systems), or its session cannot even send (a proxy script that fails; Wine), the proxy set with
// netsh is used: a request that never went out costs nothing to send again.
HttpReply HttpExchange(const HttpRequest& request)
{
    HttpReply reply = Exchange(request, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY);
    // A send that timed out is not repeated, as that would double the wait, and neither is a
    // failed receive, since the server may already have handled the request. onData has not been
    // called in the cases repeated here, so it cannot get the same bytes twice.
    if (reply.failure == HttpFailure::Open || (reply.failure == HttpFailure::Send && !reply.timedOut))
        reply = Exchange(request, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY);
    return reply;
}
