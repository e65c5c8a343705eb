#pragma once
#include "client/proofreading.h"

#include <string>

// Runs the proofreading request on a worker thread so the window never freezes. One check at a time; all
// functions are for the UI thread. A worker touches only its own job, so it can be abandoned at any time.

// Called on the worker thread when a result is ready, so an idle frame loop can wake up and show it.
void SetCheckWakeUp(void (*wakeUp)());
void WakeUpScreen(); // from any thread: calls that function, when one is set

// The advice (or the suggestion list) streams in; `model` names the service's model.
void StartCheck(const std::string& manuscript, const std::string& model, CheckKind kind = CheckKind::Advice,
                Thinking thinking = Thinking::Low);
bool CheckRunning();

// Seconds since the running check started.
double CheckElapsedSeconds();

// What the running check has to show so far (the advice streaming in); false when nothing changed since the last
// call. `replaced`, when given, says whether `shown` was replaced (a new attempt's text) rather than added to.
bool TakeCheckProgress(std::string& shown, bool* replaced = nullptr);

// The running check's notice while it waits to try again ("… 17 秒後に自動で再試行します (2/3)。"), counting down;
// false when it did not change since the last call.
bool TakeCheckNotice(std::string& notice);

// Moves a finished result into `result`; false while there is none. When the service did not know the model,
// `offeredModel` gets the newest listed model of its family ("" when there is none).
bool TakeCheckResult(ProofreadingResult& result, std::string* offeredModel = nullptr);

// Forgets the running check at once; its thread stops the transfer and ends on its own.
void CancelCheck();

// Every worker thread counts itself in and out (`network`: it waits on the service and may never end).
void WorkerStarted(bool network);
void WorkerEnded(bool network);
// From any thread: a worker of either kind is still at work.
bool WorkersAlive();

// Waits until no local check runs on a worker (they always end, and soon).
void WaitForLocalWorkers();

// At shutdown, once imgui.ini is written: waits for the local checks' workers; then, when a network worker (a check or
// a model listing), cancelled or not, is still alive, ends the process at once with exit code 0. Nobody waits for the
// network to give up (a stalled WinHTTP call is not always interruptible), and no worker meets freed state.
void ExitIfChecksRunning();
