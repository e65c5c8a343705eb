#include "check_worker.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

struct CheckJob {
    std::string manuscript;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ProofreadingResult result; // written by the worker before `done`
};

std::shared_ptr<CheckJob> g_job; // the check the screen waits for
std::chrono::steady_clock::time_point g_started;
std::atomic<void (*)()> g_wakeUp{nullptr};
std::atomic<int> g_threadsAlive{0};

} // namespace

void SetCheckWakeUp(void (*wakeUp)())
{
    g_wakeUp = wakeUp;
}

void StartCheck(const std::string& manuscript)
{
    auto job = std::make_shared<CheckJob>();
    job->manuscript = manuscript;
    g_job = job;
    g_started = std::chrono::steady_clock::now();
    ++g_threadsAlive;
    std::thread([job] {
        ProofreadOptions options;
        options.cancel = &job->cancel;
        job->result = Proofread(job->manuscript, options);
        job->done = true;
        if (void (*wakeUp)() = g_wakeUp.load())
            wakeUp();
        --g_threadsAlive; // last: after this the thread touches nothing shared
    }).detach();
}

bool CheckRunning()
{
    return g_job != nullptr;
}

double CheckElapsedSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_started).count();
}

bool TakeCheckResult(ProofreadingResult& result)
{
    if (!g_job || !g_job->done)
        return false;
    result = std::move(g_job->result);
    g_job.reset();
    return true;
}

void CancelCheck()
{
    if (g_job) {
        g_job->cancel = true;
        g_job.reset();
    }
}

bool CheckThreadsAlive()
{
    return g_threadsAlive > 0;
}
