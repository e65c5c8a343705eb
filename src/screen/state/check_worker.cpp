#include "check_worker.h"

#include "screen_state.h"

#include "screen/leaves/texts.h"

#include "client/check_in_parts.h"

#include <imgui.h>
#include <imgui_internal.h> // MarkIniSettingsDirty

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
    ModelTraits traits;
    std::mutex progressLock; // guards the three below, and the notice
    std::string fresh;       // text not yet taken by the screen
    bool replaces = true;    // `fresh` replaces what the screen shows, rather than adding to it
    bool progressChanged = false;
    size_t sent = 0;         // how much of the streamed text went to the screen so far
    bool lastStreamed = false;
    std::string notice;
    bool noticeChanged = false;
    ThinkingProgress thought;  // what the model is doing before its first words
    bool thinkingNow = false;  // ... until they arrive
    PartsProgress parts;       // 「3 / 8 部分」
    int recheckPart = -1;      // this job runs one part of the last check again
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ProofreadingResult result; // written by the worker before `done`
    std::string offeredModel;  // ... and this
};


// The last finished check in parts, so that one part can be run again; only the UI thread touches it, and a
// re-run's worker has its own copy.
struct LastCheck {
    std::string manuscript;
    ProofreadOptions options;
    ManuscriptCheck check;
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
        job.thinkingNow = false;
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

// The worker: the whole manuscript (in parts when long), or one part of the last check again.
static void RunJob(std::shared_ptr<CheckJob> job, std::shared_ptr<LastCheck> last)
{
    ProofreadOptions options;
    options.model = job->model;
    options.kind = job->kind;
    options.thinking = job->thinking;
    options.traits = job->traits;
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
    options.onThinking = [&job = *job](const ThinkingProgress& progress) {
        {
            std::lock_guard<std::mutex> lock(job.progressLock);
            if (job.sent == 0) {
                job.thought = progress;
                job.thinkingNow = true;
            }
        }
        WakeUpScreen();
    };
    PartsOptions parts;
    parts.onProgress = [&job = *job](const PartsProgress& progress) {
        {
            std::lock_guard<std::mutex> lock(job.progressLock);
            job.parts = progress;
        }
        WakeUpScreen();
    };
    if (job->recheckPart >= 0) {
        options.onText = nullptr;
        RecheckPart(last->check, last->manuscript, static_cast<size_t>(job->recheckPart), options);
    } else {
        last->manuscript = job->manuscript;
        last->check = CheckManuscript(job->manuscript, options, parts);
    }
    last->options = options;
    last->options.cancel = nullptr;
    last->options.onText = nullptr;
    last->options.onRetryWait = nullptr;
    last->options.onThinking = nullptr;
    job->result = last->check.result;
    if (job->result.modelNotFound && !job->cancel)
        job->offeredModel = OfferedModel(*job);
}

static void Start(std::shared_ptr<CheckJob> job, std::shared_ptr<LastCheck> last)
{
    Jobs& jobs = CurrentScreen().jobs;
    jobs.check = job;
    jobs.started = std::chrono::steady_clock::now();
    WorkerStarted(true);
    std::thread([job, last]() mutable {
        RunJob(job, last);
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
        last.reset();
        WorkerEnded(true); // last: after this the thread touches nothing shared
    }).detach();
}

void StartCheck(const std::string& manuscript, const std::string& model, CheckKind kind, Thinking thinking,
                const ModelTraits& traits)
{
    Jobs& jobs = CurrentScreen().jobs;
    auto job = std::make_shared<CheckJob>();
    job->traits = traits;
    job->manuscript = manuscript;
    job->model = model;
    job->kind = kind;
    job->thinking = thinking;
    jobs.last = std::make_shared<LastCheck>(); // the worker fills it; the screen reads it once the result is in
    Start(job, jobs.last);
}

std::vector<size_t> LastCheckFailedParts()
{
    Jobs& jobs = CurrentScreen().jobs;
    if (jobs.check || !jobs.last || jobs.last->check.parts.size() <= 1)
        return {}; // while a worker may still write it, nothing is read
    return jobs.last->check.failedParts;
}

size_t LastCheckPartCount()
{
    Jobs& jobs = CurrentScreen().jobs;
    return jobs.check || !jobs.last ? 0 : jobs.last->check.parts.size();
}

bool StartPartRecheck(size_t part)
{
    Jobs& jobs = CurrentScreen().jobs;
    if (jobs.check || !jobs.last || part >= jobs.last->check.parts.size())
        return false;
    auto job = std::make_shared<CheckJob>();
    job->model = jobs.last->options.model;
    job->kind = jobs.last->options.kind;
    job->thinking = jobs.last->options.thinking;
    job->traits = jobs.last->options.traits;
    job->recheckPart = static_cast<int>(part);
    job->parts.total = jobs.last->check.parts.size();
    auto last = std::make_shared<LastCheck>(*jobs.last); // the worker's own copy; it becomes the last one
    jobs.last = last;
    Start(job, last);
    return true;
}

bool TakeCheckThinking(ThinkingProgress& progress)
{
    Jobs& jobs = CurrentScreen().jobs;
    if (!jobs.check)
        return false;
    std::lock_guard<std::mutex> lock(jobs.check->progressLock);
    progress = jobs.check->thought;
    return jobs.check->thinkingNow;
}

PartsProgress CheckPartsProgress()
{
    Jobs& jobs = CurrentScreen().jobs;
    if (!jobs.check)
        return {};
    std::lock_guard<std::mutex> lock(jobs.check->progressLock);
    return jobs.check->parts;
}

std::string CheckStatusText()
{
    int seconds = static_cast<int>(CheckElapsedSeconds());
    char text[160];
    PartsProgress parts = CheckPartsProgress();
    if (parts.total > 1)
        std::snprintf(text, sizeof text, "%zu / %zu 部分  %d秒", parts.done, parts.total, seconds);
    else
        std::snprintf(text, sizeof text, kElapsedFormat, seconds);
    return text;
}

std::string CheckThinkingText()
{
    ThinkingProgress thinking;
    if (!TakeCheckThinking(thinking))
        return "";
    char text[320];
    std::snprintf(text, sizeof text, "考えています… %d 秒%s%s", static_cast<int>(CheckElapsedSeconds()),
                  thinking.heading.empty() ? "" : "  ", thinking.heading.c_str());
    return text;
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
    Jobs& jobs = CurrentScreen().jobs;
    if (!jobs.check)
        return false;
    std::lock_guard<std::mutex> lock(jobs.check->progressLock);
    if (!jobs.check->progressChanged)
        return false;
    jobs.check->progressChanged = false;
    if (replaced)
        *replaced = jobs.check->replaces;
    if (jobs.check->replaces)
        shown.swap(jobs.check->fresh);
    else
        shown += jobs.check->fresh;
    jobs.check->fresh.clear();
    jobs.check->replaces = false;
    return true;
}

bool TakeCheckNotice(std::string& notice)
{
    Jobs& jobs = CurrentScreen().jobs;
    if (!jobs.check)
        return false;
    std::lock_guard<std::mutex> lock(jobs.check->progressLock);
    if (!jobs.check->noticeChanged)
        return false;
    jobs.check->noticeChanged = false;
    notice = jobs.check->notice;
    return true;
}

bool TakeCheckResult(ProofreadingResult& result, std::string* offeredModel)
{
    Jobs& jobs = CurrentScreen().jobs;
    if (!jobs.check || !jobs.check->done)
        return false;
    result = std::move(jobs.check->result);
    if (offeredModel)
        *offeredModel = jobs.check->offeredModel;
    jobs.check.reset();
    return true;
}

std::string CountCheckCost(const ProofreadingResult& result, const std::string& model)
{
    Jobs& jobs = CurrentScreen().jobs;
    std::string answering = result.modelVersion.empty() ? model : result.modelVersion;
    double dollars = EstimateCostDollars(jobs.costs, answering, result.usage);
    if (result.usage.known) {
        AddToDailyCost(jobs.today, TodayLocal(), dollars, result.usage);
        ImGui::MarkIniSettingsDirty(); // today's total is kept in imgui.ini
    }
    std::string line = UsageLine(result.usage, dollars, result.modelVersion, jobs.costs.yenPerDollar);
    std::string retires = RetirementNotice(result.modelStatus, answering);
    return line + (line.empty() || retires.empty() ? "" : "  ") + retires;
}

CostSettings& CheckCostSettings()
{
    return CurrentScreen().jobs.costs;
}

const DailyCost& TodaysCheckCost()
{
    return CurrentScreen().jobs.today;
}

void CancelCheck()
{
    ScreenState& screen = CurrentScreen();
    if (screen.jobs.check) {
        screen.jobs.last.reset(); // the abandoned worker keeps its own reference
        screen.jobs.check->cancel = true;
        screen.jobs.check.reset();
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
