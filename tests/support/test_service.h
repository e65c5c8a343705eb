#pragma once
#include <nlohmann/json.hpp>

#include <string>

// The HTTPS stand-in for the Gemini API (test_service.py), for one test suite. On Linux the suite starts it as a
// child process; a Windows test binary runs under Wine, which cannot start it, and is handed a running one.
class TestService {
public:
    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    void Queue(const nlohmann::json& reply); // one reply or a list of them
    nlohmann::json Requests();               // what the service received so far
    void Reset();

    // A value for BREVITA_API_HOST.
    std::string HostAndPort(int port) const { return "127.0.0.1:" + std::to_string(port); }
    std::string HostAndPort() const { return HostAndPort(port); }

    int port = 0;
    int untrustedPort = 0; // the same service, with a certificate from a CA nobody trusts
    int refusedPort = 0;   // held, never listening
    std::string ca;        // PEM of the CA that signed the service's certificate
    std::string otherCa;   // the CA behind untrustedPort

private:
    void Start(); // sets info_
    void Stop();
    std::string Control(const std::string& method, const std::string& path, const std::string& body);
    std::string info_; // the service's JSON line
    int control_ = 0;
    int pid_ = -1;
    int stdin_ = -1;
    std::string dir_;
};

// A fresh temporary directory as the working directory, for as long as the object lives.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    std::string path;

private:
    std::string previous_;
};

// Sets (or, with a null value, unsets) an environment variable for as long as the object lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_, previous_;
    bool had_ = false;
};

void SetEnvironment(const char* name, const char* value); // null value: unset

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::string MakeTempDir();
bool OnlyFileLeft(const std::string& name); // the working directory holds this file and nothing else
bool UnderWine(); // a Windows test binary running under Wine, whose WinHTTP differs from Windows' in places
