#include "model_jobs.h"

#include "check_worker.h"

#include <atomic>
#include <thread>

struct ModelJob {
    std::string key;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ModelList result; // written by the worker before `done`
};

void StartModelJob(std::shared_ptr<ModelJob>& slot, const std::string& key)
{
    CancelModelJob(slot);
    auto job = std::make_shared<ModelJob>();
    job->key = key;
    slot = job;
    WorkerStarted(true);
    std::thread([job]() mutable {
        ListModelsOptions options;
        options.apiKey = job->key;
        options.cancel = &job->cancel;
        job->result = ListModels(options);
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
        WorkerEnded(true); // last: after this the thread touches nothing shared
    }).detach();
}

bool ModelJobRunning(const std::shared_ptr<ModelJob>& slot)
{
    return slot && !slot->done;
}

bool TakeModelJobResult(std::shared_ptr<ModelJob>& slot, ModelList& result)
{
    if (!slot || !slot->done)
        return false;
    result = std::move(slot->result);
    slot.reset();
    return true;
}

void CancelModelJob(std::shared_ptr<ModelJob>& slot)
{
    if (slot) {
        slot->cancel = true;
        slot.reset();
    }
}
