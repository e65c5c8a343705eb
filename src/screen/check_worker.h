#pragma once
#include "client/proofreading.h"

#include <string>

// Runs the proofreading request on a worker thread so the window never freezes. One check at a time; all
// functions are for the UI thread. A worker touches only its own job, so it can be abandoned at any time.

// Called on the worker thread when a result is ready, so an idle frame loop can wake up and show it.
void SetCheckWakeUp(void (*wakeUp)());

void StartCheck(const std::string& manuscript);
bool CheckRunning();

// Seconds since the running check started.
double CheckElapsedSeconds();

// Moves a finished result into `result`; false while there is none.
bool TakeCheckResult(ProofreadingResult& result);

// Forgets the running check at once; its thread stops the transfer and ends on its own.
void CancelCheck();

// Whether a worker thread, cancelled or not, is still alive. Shutdown never waits for one.
bool CheckThreadsAlive();
