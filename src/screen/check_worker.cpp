#include "check_worker.h"
#include "model_jobs.h"

#include "local_checks.h"

#include "texts.h"

#include "client/check_in_parts.h"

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

std::shared_ptr<CheckJob> g_job; // the check the screen waits for

// The last finished check in parts, so that one part can be run again; only the UI thread touches it, and a
// re-run's worker has its own copy.
struct LastCheck {
    std::string manuscript;
    ProofreadOptions options;
    ManuscriptCheck check;
};
std::shared_ptr<LastCheck> g_last;
CostSettings g_costs = DefaultCostSettings();
DailyCost g_today;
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
    g_job = job;
    g_started = std::chrono::steady_clock::now();
    ++g_threadsAlive;
    std::thread([job, last]() mutable {
        RunJob(job, last);
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
        last.reset();
        --g_threadsAlive; // last: after this the thread touches nothing shared
    }).detach();
}

void StartCheck(const std::string& manuscript, const std::string& model, CheckKind kind, Thinking thinking,
                const ModelTraits& traits)
{
    auto job = std::make_shared<CheckJob>();
    job->traits = traits;
    job->manuscript = manuscript;
    job->model = model;
    job->kind = kind;
    job->thinking = thinking;
    g_last = std::make_shared<LastCheck>(); // the worker fills it; the screen reads it once the result is taken
    Start(job, g_last);
}

std::vector<size_t> LastCheckFailedParts()
{
    if (g_job || !g_last || g_last->check.parts.size() <= 1)
        return {}; // while a worker may still write it, nothing is read
    return g_last->check.failedParts;
}

size_t LastCheckPartCount()
{
    return g_job || !g_last ? 0 : g_last->check.parts.size();
}

bool StartPartRecheck(size_t part)
{
    if (g_job || !g_last || part >= g_last->check.parts.size())
        return false;
    auto job = std::make_shared<CheckJob>();
    job->model = g_last->options.model;
    job->kind = g_last->options.kind;
    job->thinking = g_last->options.thinking;
    job->traits = g_last->options.traits;
    job->recheckPart = static_cast<int>(part);
    job->parts.total = g_last->check.parts.size();
    auto last = std::make_shared<LastCheck>(*g_last); // the worker's own copy; it becomes the last check
    g_last = last;
    Start(job, last);
    return true;
}

bool TakeCheckThinking(ThinkingProgress& progress)
{
    if (!g_job)
        return false;
    std::lock_guard<std::mutex> lock(g_job->progressLock);
    progress = g_job->thought;
    return g_job->thinkingNow;
}

PartsProgress CheckPartsProgress()
{
    if (!g_job)
        return {};
    std::lock_guard<std::mutex> lock(g_job->progressLock);
    return g_job->parts;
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

std::string CountCheckCost(const ProofreadingResult& result, const std::string& model)
{
    std::string answering = result.modelVersion.empty() ? model : result.modelVersion;
    double dollars = EstimateCostDollars(g_costs, answering, result.usage);
    if (result.usage.known)
        AddToDailyCost(g_today, TodayLocal(), dollars, result.usage);
    std::string line = UsageLine(result.usage, dollars, result.modelVersion, g_costs.yenPerDollar);
    std::string retires = RetirementNotice(result.modelStatus, answering);
    return line + (line.empty() || retires.empty() ? "" : "  ") + retires;
}

CostSettings& CheckCostSettings()
{
    return g_costs;
}

const DailyCost& TodaysCheckCost()
{
    return g_today;
}

void CancelCheck()
{
    if (g_job) {
        g_last.reset(); // the abandoned worker keeps its own reference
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
