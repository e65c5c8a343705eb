#pragma once
#include "client/models.h"

#include <memory>
#include <string>

// Listing the models (and testing a key, which is the same call) on a worker thread, so the settings dialog stays
// responsive. All functions are for the UI thread.

struct ModelJob;

// Starts a listing with `key` (empty: the stored key). The previous job in `slot` is cancelled and forgotten.
void StartModelJob(std::shared_ptr<ModelJob>& slot, const std::string& key);
bool ModelJobRunning(const std::shared_ptr<ModelJob>& slot);
// Moves a finished result out; false while there is none (or no job).
bool TakeModelJobResult(std::shared_ptr<ModelJob>& slot, ModelList& result);
void CancelModelJob(std::shared_ptr<ModelJob>& slot);
