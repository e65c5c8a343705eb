#include "service.h"

#include <cstdlib>

const char kDefaultApiHost[] = "generativelanguage.googleapis.com";

static bool AllOf(const std::string& text, const char* allowed)
{
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

ServiceEndpoint ParseServiceHost(const std::string& value)
{
    // The host goes into the request's address, so only a plain name or address is taken.
    ServiceEndpoint endpoint;
    std::string host = value, port;
    bool hasPort = false;
    if (!value.empty() && value[0] == '[') {
        size_t close = value.find(']');
        if (close != std::string::npos) {
            host = value.substr(1, close - 1);
            hasPort = close + 1 < value.size() && value[close + 1] == ':';
            if (hasPort)
                port = value.substr(close + 2);
            else if (close + 1 != value.size())
                host.clear();
        } else {
            host.clear();
        }
        if (!AllOf(host, "0123456789abcdefABCDEF:."))
            host.clear();
    } else {
        size_t colon = value.find(':');
        hasPort = colon != std::string::npos;
        if (hasPort) {
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
        }
        // Labels of letters, digits and hyphens: no empty label, none that starts with a hyphen.
        if (!AllOf(host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") || host[0] == '.' ||
            host[0] == '-' || host.find("..") != std::string::npos || host.find(".-") != std::string::npos)
            host.clear();
    }
    bool portOk = !hasPort || (AllOf(port, "0123456789") && port.size() <= 5 && std::stoi(port) >= 1 &&
                                   std::stoi(port) <= 65535);
    if (host.empty() || !portOk) {
        endpoint.error = "エラー: BREVITA_API_HOST の値が正しくありません (" + value + ")";
        return endpoint;
    }
    endpoint.host = host;
    endpoint.port = port.empty() ? 443 : std::stoi(port);
    return endpoint;
}

ServiceEndpoint ServiceEndpointFromEnvironment()
{
    const char* host = std::getenv("BREVITA_API_HOST");
    ServiceEndpoint endpoint;
    if (host && !*host) // set but empty is a mistake (a test or script lost its value): never the real service
        endpoint.error = "エラー: BREVITA_API_HOST が空です。ホスト名か「ホスト名:ポート」を指定してください。";
    else
        endpoint = ParseServiceHost(host ? host : kDefaultApiHost);
    if (const char* bundle = std::getenv("BREVITA_CA_BUNDLE"))
        endpoint.caBundle = bundle;
    return endpoint;
}
