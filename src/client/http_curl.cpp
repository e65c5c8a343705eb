// HTTPS through libcurl (Linux).
#include "http.h"

#include <curl/curl.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <mutex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// What the three callbacks share during one curl_easy_perform. The flags record why a callback
// ended the transfer, since libcurl itself reports only that a callback did; HttpExchange reads
// them afterwards. The request and the reply are held by reference and must outlive the transfer.
struct Transfer {
    CURL* curl;
    const HttpRequest& request;
    HttpReply& reply;
    // Starts with the object, so the time before the first byte counts as silence too.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDown = 0, lastUp = 0;
    bool stalled = false;
    bool tooLarge = false;
    bool pastDeadline = false;
    bool lengthOrChunks = false; // the reply's headers frame its body
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // Checked before appending, so the body never grows past maxBodyBytes; the piece that would
    // cross the limit is dropped whole.
    if (transfer->reply.body.size() + bytes > transfer->request.maxBodyBytes) {
        transfer->tooLarge = true;
        return 0; // libcurl ends the transfer
    }
    transfer->reply.body.append(data, bytes);
    // The piece is already in reply.body when onData runs, on the thread that called HttpExchange.
    // The status is known by now because the headers come before the body.
    if (transfer->request.onData) {
        long status = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        transfer->request.onData(status, data, bytes);
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // libcurl does not end header data with a zero byte, so the length has to be given. Lower case
    // is needed because header names may come in any case.
    std::string line(data, size * count);
    for (char& c : line)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (line.rfind("content-length:", 0) == 0 ||
        (line.rfind("transfer-encoding:", 0) == 0 && line.find("chunked") != std::string::npos))
        transfer->lengthOrChunks = true;
    // Returning anything but the full size would make libcurl end the transfer.
    return size * count;
}

// Called at least once a second. Ends the transfer on a cancel, or when nothing has moved in either
// direction for the silence limit (libcurl's own speed limit averages over seconds and reacts late).
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* transfer = static_cast<Transfer*>(user);
    // A nonzero return makes libcurl stop with its "aborted by callback" code.
    if (transfer->request.cancel && transfer->request.cancel->load())
        return 1;
    Clock::time_point now = Clock::now();
    if (now >= transfer->request.deadline) {
        transfer->pastDeadline = true;
        return 1;
    }
    // Both counters are running totals, so any difference means bytes have moved since the last
    // call. With silenceMs 0 and timeoutMs 60000, a minute without a change ends the transfer.
    if (down != transfer->lastDown || up != transfer->lastUp) {
        transfer->lastDown = down;
        transfer->lastUp = up;
        transfer->lastActivity = now;
    } else if (now - transfer->lastActivity >= std::chrono::milliseconds(transfer->request.silenceMs > 0
                                                                              ? transfer->request.silenceMs
                                                                              : transfer->request.timeoutMs)) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

bool Cancelled(const HttpRequest& request)
{
    return request.cancel && request.cancel->load();
}

// Whether the request, body included, had gone out when the transfer stopped.
bool RequestSent(CURL* curl, const HttpRequest& request)
{
    // The request size covers the headers and the uploaded count the body, so both must show
    // progress. With an empty body the first test alone decides.
    long requestSize = 0;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    return requestSize > 0 && uploaded >= static_cast<curl_off_t>(request.body.size());
}

} // namespace

// The extern declaration in http.h gives this constant external linkage; a namespace-scope const
// would otherwise be visible in this source alone.
const char kHttpLayer[] = "libcurl";

// The codes libcurl gives when a callback ends the transfer fall under Other. A stall is therefore
// renamed to a time-out before it is sorted here.
TransportError ClassifyTransportError(unsigned long code)
{
    switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_HOST: return TransportError::Resolve;
    case CURLE_COULDNT_RESOLVE_PROXY: return TransportError::Proxy;
    case CURLE_COULDNT_CONNECT: return TransportError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return TransportError::Timeout;
    case CURLE_SSL_CONNECT_ERROR: return TransportError::Tls;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return TransportError::Certificate;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return TransportError::ConnectionLost;
    default: return TransportError::Other;
    }
}

// A FIFO or a device named as the CA file would hang or flood the transfer: only a regular file is read.
static bool UsableCaBundle(const std::string& path)
{
    struct stat info;
    // stat does not open the file, so even a FIFO cannot block here. It follows symbolic links, so
    // a link to a regular file passes; the limit is 16 MiB.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= (16 << 20);
}

// Blocks until the transfer ends and reports failures through the reply. The early returns come
// before a handle exists, so they have nothing to free; later paths run down to the cleanup at the
// end.
HttpReply HttpExchange(const HttpRequest& request)
{
    static std::once_flag initialised;
    // The library's global setup has to happen before any handle is used, and call_once keeps
    // threads that start together from running it twice.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpReply reply;
    if (Cancelled(request)) {
        reply.failure = HttpFailure::Cancelled;
        return reply;
    }
    if (!request.caBundle.empty() && !UsableCaBundle(request.caBundle)) {
        reply.failure = HttpFailure::CaBundle;
        return reply;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.failure = HttpFailure::Open;
        return reply;
    }
    bool ipv6 = request.host.find(':') != std::string::npos;
    std::string url = "https://" + (ipv6 ? "[" + request.host + "]" : request.host) + ":" +
                      std::to_string(request.port) + request.path;
    curl_slist* headers = nullptr;
    for (const std::string& line : request.headers)
        headers = curl_slist_append(headers, line.c_str());
    // A name with nothing after the colon tells libcurl to leave out the header it would add
    // itself.
    headers = curl_slist_append(headers, "Expect:"); // send the body at once, as any HTTP/1.1 client may

    Transfer transfer{curl, request, reply};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // runs on a worker thread
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request.body must stay unchanged until
        // the transfer ends. The size is passed separately, so the body may hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)); // 1.2 or newer
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caBundle.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caBundle.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr); // the bundle replaces the system's store
    }
    // Resolve, connect and TLS share one limit; sending and receiving end when nothing moves for as long.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is off by default; without this line cancel, deadline and silence
    // limit would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode result = curl_easy_perform(curl);
    // Read after a failure as well: 0 means that no status line arrived, which decides between a
    // cut reply and a failed request below.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    // HTTP/2 and later mark the end of a body in the protocol itself; HTTP/1.x needs one of the
    // headers OnHeader looks for.
    reply.framed = transfer.lengthOrChunks || version >= CURL_HTTP_VERSION_2_0;
    // Must come before the code is stored and sorted, so that a stall is reported as Timeout with
    // timedOut set.
    if (transfer.stalled)
        result = CURLE_OPERATION_TIMEDOUT;
    if (result != CURLE_OK) {
        reply.errorCode = static_cast<unsigned long>(result);
        reply.error = ClassifyTransportError(reply.errorCode);
        reply.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        // A cancel wins over whatever else went wrong. Size and deadline are tested before the
        // status, because they can strike in the middle of a body and would otherwise pass for a
        // cut reply.
        if (Cancelled(request))
            reply.failure = HttpFailure::Cancelled;
        else if (transfer.tooLarge)
            reply.failure = HttpFailure::TooLarge;
        else if (transfer.pastDeadline)
            reply.failure = HttpFailure::Deadline;
        else if (reply.status != 0)
            reply.cut = true; // failed in the body: what arrived is the reply, but only part of it
        else
            reply.failure = RequestSent(curl, request) ? HttpFailure::Receive : HttpFailure::Send;
    }
    // The list must last through the transfer, and the handle until RequestSent has queried it, so
    // both are released only here.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}
