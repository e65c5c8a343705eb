// The test service as a child process, controlled through libcurl.
#include "test_service.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs the service as a python3 child and talks to it over loopback. Start reads the child's first
// output line into info_ and keeps the write end of its standard input in stdin_; Stop needs that
// descriptor, pid_ and dir_, so Start comes first. Control makes one blocking libcurl request per
// call and returns the reply body, or throws.
void TestService::Start()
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
        // Reached only if execlp fails; _exit skips the exit handlers and buffered output that
        // fork copied from the parent.
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end still open, the loop below would never see end of
    // file if the child died before its newline.
    close(out[1]);
    stdin_ = in[1];
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        info_ += c;
    close(out[0]);
}

void TestService::Stop()
{
    close(stdin_); // the service ends when its standard input closes
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

static size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    // Any other count makes libcurl abort the transfer.
    return size * count;
}

std::string TestService::Control(const std::string& method, const std::string& path, const std::string& body)
{
    std::string url = "http://127.0.0.1:" + std::to_string(control_) + path, reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps proxy variables in the environment from diverting the loopback request.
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

void SetEnvironment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

bool UnderWine()
{
    return false;
}
