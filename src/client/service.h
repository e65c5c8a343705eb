#pragma once
#include <string>

// Where the service is reached. Read from the environment for each request:
//   BREVITA_API_HOST   host or host:port ([v6]:port for IPv6); the Gemini API's host on port 443 when unset
//   BREVITA_CA_BUNDLE  a PEM file of trusted CAs to use instead of the system's
struct ServiceEndpoint {
    std::string host;
    int port = 443;
    std::string caBundle;
    std::string error; // set when BREVITA_API_HOST cannot be used; nothing is contacted then
};

extern const char kDefaultApiHost[];

ServiceEndpoint ParseServiceHost(const std::string& value);
ServiceEndpoint ServiceEndpointFromEnvironment();
