/*
 * Gives tests a service to talk to, scoped changes to the process, and small file helpers.
 * TestService starts the service, reads its ports from the JSON in info_, and sends later commands
 * through Control. ScopedWorkDir and ScopedEnv change process-wide state and put it back on
 * destruction, so nested ones must end in reverse order.
 */
#include "test_service.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

std::string MakeTempDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path path = fs::temp_directory_path() / ("brevita-test-" + std::to_string(random()));
        if (fs::create_directory(path)) // false when it exists already
            return path.string();
    }
    throw std::runtime_error("no temporary directory could be made");
}

TestService::TestService()
{
    Start();
    if (info_.empty())
        throw std::runtime_error("the test service did not start");
    auto info = nlohmann::json::parse(info_);
    port = info["port"];
    control_ = info["control"];
    untrustedPort = info["untrusted_port"];
    refusedPort = info["refused_port"];
    ca = info["ca"];
    otherCa = info["other_ca"];
}

TestService::~TestService()
{
    Stop();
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
    // Leaves the directory before removing it, as Windows refuses to delete a current directory.
    // The error_code overload below keeps a failed removal from throwing out of the destructor.
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    if (const char* old = std::getenv(name)) {
        // Tells a variable that was unset from one set to an empty string; the destructor passes
        // null only for the unset one.
        had_ = true;
        previous_ = old;
    }
    SetEnvironment(name, value);
}

ScopedEnv::~ScopedEnv()
{
    SetEnvironment(name_.c_str(), had_ ? previous_.c_str() : nullptr);
}

bool OnlyFileLeft(const std::string& name)
{
    // Subdirectories count as entries too, and an empty directory gives true.
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename() != name)
            return false;
    return true;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
