// The test service that the Wine driver started (its JSON line in BREVITA_TEST_SERVICE), controlled through
// WinHTTP in plain HTTP.
#include "test_service.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <stdexcept>

// Takes the JSON line of a service that is already running from the environment and talks to it
// through WinHTTP. Start launches nothing, so Stop has nothing to end. Control opens a fresh
// session, connection and request for each call, and throws if sending, waiting for the response
// or reading fails.
void TestService::Start()
{
    if (const char* info = std::getenv("BREVITA_TEST_SERVICE"))
        info_ = info;
}

void TestService::Stop()
{
}

std::string TestService::Control(const std::string& method, const std::string& path, const std::string& body)
{
    std::string reply;
    HINTERNET session = WinHttpOpen(L"brevita-tests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    // Each handle needs the one before it, so a null passes down the chain, ok ends up false and
    // the cleanup still runs.
    HINTERNET connection = session ? WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(control_), 0)
                                   : nullptr;
    std::wstring verb(method.begin(), method.end()), object(path.begin(), path.end());
    HINTERNET request = connection ? WinHttpOpenRequest(connection, verb.c_str(), object.c_str(), nullptr,
                                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                                   : nullptr;
    DWORD size = static_cast<DWORD>(body.size());
    bool ok = request &&
              WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, const_cast<char*>(body.data()), size,
                                 size, 0) &&
              WinHttpReceiveResponse(request, nullptr);
    for (DWORD available = 0; ok && WinHttpQueryDataAvailable(request, &available) && available > 0;) {
        std::string chunk(available, '\0');
        DWORD read = 0;
        ok = WinHttpReadData(request, &chunk[0], available, &read);
        reply.append(chunk.data(), read);
    }
    // Closed from the innermost handle outwards, and before the throw, so that a failed call
    // leaves none open.
    for (HINTERNET handle : {request, connection, session})
        if (handle)
            WinHttpCloseHandle(handle);
    if (!ok)
        throw std::runtime_error("test service control failed");
    return reply;
}

void SetEnvironment(const char* name, const char* value)
{
    _putenv_s(name, value ? value : ""); // an empty value removes the variable
}

bool UnderWine()
{
    // Wine's ntdll exports this function and Windows' own does not.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}
