#include "test_service.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string MakeTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "brevita-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TestService::TestService()
{
    dir_ = MakeTempDir();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execlp("python3", "python3", BREVITA_TEST_SERVICE, dir_.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    if (line.empty())
        throw std::runtime_error("the test service did not start");
    auto info = nlohmann::json::parse(line);
    port = info["port"];
    control_ = info["control"];
    ca = info["ca"];
    otherCa = info["other_ca"];
}

TestService::~TestService()
{
    close(stdin_); // the service ends when its standard input closes
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

static size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::string TestService::Control(const std::string& method, const std::string& path, const std::string& body)
{
    std::string url = "http://127.0.0.1:" + std::to_string(control_) + path, reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        throw std::runtime_error("test service control failed");
    return reply;
}

void TestService::Queue(const nlohmann::json& reply)
{
    Control("POST", "/reply", reply.dump());
}

nlohmann::json TestService::Requests()
{
    return nlohmann::json::parse(Control("GET", "/requests", ""));
}

void TestService::Reset()
{
    Control("POST", "/reset", "");
}

ScopedWorkDir::ScopedWorkDir() : path(MakeTempDir()), previous_(fs::current_path().string())
{
    fs::current_path(path);
}

ScopedWorkDir::~ScopedWorkDir()
{
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    if (const char* old = std::getenv(name)) {
        had_ = true;
        previous_ = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), previous_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
