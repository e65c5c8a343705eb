#pragma once
#include <nlohmann/json.hpp>

#include <string>

// The HTTPS stand-in for the Gemini API (test_service.py), run as a child process for one test suite.
class TestService {
public:
    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    void Queue(const nlohmann::json& reply); // one reply or a list of them
    nlohmann::json Requests();               // what the service received so far
    void Reset();

    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port); }

    int port = 0;
    std::string ca;      // PEM of the CA that signed the service's certificate
    std::string otherCa; // a CA that signed nothing the service uses

private:
    std::string Control(const std::string& method, const std::string& path, const std::string& body);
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

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
