#include "check_worker.h"

#include "screen_state.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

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

// What the workers reach without the screen's state: the hook that wakes the frame loop, and how many of them are
// still at work (the network's, which may never end, apart from the local checks', which always do).
static struct {
    std::atomic<void (*)()> wakeUp{nullptr};
    std::atomic<int> network{0};
    std::atomic<int> local{0};
} g_workers;

void WorkerStarted(bool network)
{
    ++(network ? g_workers.network : g_workers.local);
}

void WorkerEnded(bool network)
{
    --(network ? g_workers.network : g_workers.local);
}

bool WorkersAlive()
{
    return g_workers.network > 0 || g_workers.local > 0;
}

void SetCheckWakeUp(void (*wakeUp)())
{
    g_workers.wakeUp = wakeUp;
}

void WakeUpScreen()
{
    if (void (*wakeUp)() = g_workers.wakeUp.load())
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
    CurrentScreen().jobs.check = job;
    CurrentScreen().jobs.started = std::chrono::steady_clock::now();
    WorkerStarted(true);
    std::thread([job] {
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
        WorkerEnded(true); // last: after this the thread touches nothing shared
    }).detach();
}

bool CheckRunning()
{
    return CurrentScreen().jobs.check != nullptr;
}

double CheckElapsedSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - CurrentScreen().jobs.started).count();
}

bool TakeCheckProgress(std::string& shown, bool* replaced)
{
    if (!CurrentScreen().jobs.check)
        return false;
    std::lock_guard<std::mutex> lock(CurrentScreen().jobs.check->progressLock);
    if (!CurrentScreen().jobs.check->progressChanged)
        return false;
    CurrentScreen().jobs.check->progressChanged = false;
    if (replaced)
        *replaced = CurrentScreen().jobs.check->replaces;
    if (CurrentScreen().jobs.check->replaces)
        shown.swap(CurrentScreen().jobs.check->fresh);
    else
        shown += CurrentScreen().jobs.check->fresh;
    CurrentScreen().jobs.check->fresh.clear();
    CurrentScreen().jobs.check->replaces = false;
    return true;
}

bool TakeCheckNotice(std::string& notice)
{
    if (!CurrentScreen().jobs.check)
        return false;
    std::lock_guard<std::mutex> lock(CurrentScreen().jobs.check->progressLock);
    if (!CurrentScreen().jobs.check->noticeChanged)
        return false;
    CurrentScreen().jobs.check->noticeChanged = false;
    notice = CurrentScreen().jobs.check->notice;
    return true;
}

bool TakeCheckResult(ProofreadingResult& result, std::string* offeredModel)
{
    if (!CurrentScreen().jobs.check || !CurrentScreen().jobs.check->done)
        return false;
    result = std::move(CurrentScreen().jobs.check->result);
    if (offeredModel)
        *offeredModel = CurrentScreen().jobs.check->offeredModel;
    CurrentScreen().jobs.check.reset();
    return true;
}

void CancelCheck()
{
    if (CurrentScreen().jobs.check) {
        CurrentScreen().jobs.check->cancel = true;
        CurrentScreen().jobs.check.reset();
    }
}

void WaitForLocalWorkers()
{
    // A local check is plain computation and ends soon; it must not meet the static tables it reads being freed.
    while (g_workers.local > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ExitIfChecksRunning()
{
    WaitForLocalWorkers();
    if (g_workers.network > 0) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}
