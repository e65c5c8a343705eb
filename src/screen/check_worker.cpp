#include "check_worker.h"
#include "model_jobs.h"

#include "local_checks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct CheckJob {
    std::string manuscript;
    std::string model;
    CheckKind kind = CheckKind::Advice;
    Thinking thinking = Thinking::Low;
    std::mutex progressLock; // guards the three below, and the notice
    std::string fresh;       // text not yet taken by the screen
    bool replaces = true;    // `fresh` replaces what the screen shows, rather than adding to it
    bool progressChanged = false;
    size_t sent = 0;         // how much of the streamed text went to the screen so far
    bool lastStreamed = false;
    std::string notice;
    bool noticeChanged = false;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ProofreadingResult result; // written by the worker before `done`
    std::string offeredModel;  // ... and this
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

void WakeUpScreen()
{
    if (void (*wakeUp)() = g_wakeUp.load())
        wakeUp();
}

// Hands the screen what is new: the streamed text only grows within one attempt, so each byte is copied once,
// however many events bring it. A notice, or a new attempt's text, replaces what is shown.
static void Report(CheckJob& job, const std::string& shown, bool streamed)
{
    {
        std::lock_guard<std::mutex> lock(job.progressLock);
        bool continues = streamed && job.lastStreamed && shown.size() >= job.sent;
        if (continues) {
            job.fresh.append(shown, job.sent, std::string::npos);
        } else {
            job.fresh = shown;
            job.replaces = true;
        }
        job.sent = shown.size();
        job.lastStreamed = streamed;
        job.progressChanged = true;
    }
    WakeUpScreen();
}

// A model the service no longer knows: the newest of its family that the key can use, or the alias the service keeps
// current, never the one that just failed.
static std::string OfferedModel(CheckJob& job)
{
    ListModelsOptions options;
    options.cancel = &job.cancel;
    ModelList list = ListModels(options);
    std::string newest = NewestOfFamily(job.model, list.models);
    if (newest.empty() && job.model != kDefaultModel)
        for (const ModelInfo& model : list.models)
            if (model.id == kDefaultModel)
                newest = model.id;
    return newest;
}

void StartCheck(const std::string& manuscript, const std::string& model, CheckKind kind, Thinking thinking)
{
    auto job = std::make_shared<CheckJob>();
    job->manuscript = manuscript;
    job->model = model;
    job->kind = kind;
    job->thinking = thinking;
    g_job = job;
    g_started = std::chrono::steady_clock::now();
    ++g_threadsAlive;
    std::thread([job]() mutable {
        ProofreadOptions options;
        options.model = job->model;
        options.kind = job->kind;
        options.thinking = job->thinking;
        options.cancel = &job->cancel;
        options.onText = [&job = *job](const std::string& text) { Report(job, text, true); };
        options.onRetryWait = [&job = *job](const RetryWait& wait) {
            {
                std::lock_guard<std::mutex> lock(job.progressLock);
                job.notice = RetryNotice(wait);
                job.noticeChanged = true;
                job.lastStreamed = false; // the next try's text replaces what was shown
            }
            WakeUpScreen();
        };
        job->result = Proofread(job->manuscript, options);
        if (job->result.modelNotFound && !job->cancel)
            job->offeredModel = OfferedModel(*job);
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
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

bool TakeCheckProgress(std::string& shown, bool* replaced)
{
    if (!g_job)
        return false;
    std::lock_guard<std::mutex> lock(g_job->progressLock);
    if (!g_job->progressChanged)
        return false;
    g_job->progressChanged = false;
    if (replaced)
        *replaced = g_job->replaces;
    if (g_job->replaces)
        shown.swap(g_job->fresh);
    else
        shown += g_job->fresh;
    g_job->fresh.clear();
    g_job->replaces = false;
    return true;
}

bool TakeCheckNotice(std::string& notice)
{
    if (!g_job)
        return false;
    std::lock_guard<std::mutex> lock(g_job->progressLock);
    if (!g_job->noticeChanged)
        return false;
    g_job->noticeChanged = false;
    notice = g_job->notice;
    return true;
}

bool TakeCheckResult(ProofreadingResult& result, std::string* offeredModel)
{
    if (!g_job || !g_job->done)
        return false;
    result = std::move(g_job->result);
    if (offeredModel)
        *offeredModel = g_job->offeredModel;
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

void ExitIfChecksRunning()
{
    if (g_threadsAlive > 0 || LocalCheckThreadAlive() || ModelJobThreadAlive()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}
