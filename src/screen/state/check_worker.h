#pragma once
#include "client/check_in_parts.h"
#include "client/proofreading.h"

#include <string>
#include <vector>

// Runs the proofreading request on a worker thread so the window never freezes. One check at a time; all
// functions are for the UI thread. A worker touches only its own job, so it can be abandoned at any time.

// Called on the worker thread when a result is ready, so an idle frame loop can wake up and show it.
void SetCheckWakeUp(void (*wakeUp)());
void WakeUpScreen(); // from any thread: calls that function, when one is set

// The advice (or the suggestion list) streams in; `model` names the service's model.
// `traits`: what the model listing said of the model (its thinking and limits), when it was listed.
void StartCheck(const std::string& manuscript, const std::string& model, CheckKind kind = CheckKind::Advice,
                Thinking thinking = Thinking::Low, const ModelTraits& traits = {});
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

// While the model thinks before its first words: the heading of its latest thought summary and the seconds so far;
// false once words arrive (or when there is no check).
bool TakeCheckThinking(ThinkingProgress& progress);
// How many of the running check's parts have ended (total 1 for a check in one piece).
PartsProgress CheckPartsProgress();
// The running check's status beside the button: 「3 / 8 部分  12秒」 or 「12秒」.
std::string CheckStatusText();
// The advice pane's line while the model thinks before its first words: 「考えています… 34 秒  見出し」; "" after.
std::string CheckThinkingText();

// The parts of the last finished check that gave no whole answer (none for a check in one piece), and running
// one of them again (「この部分を再実行」): its result comes through TakeCheckResult as the whole check merged
// anew. False while a check runs or when there is no such part.
std::vector<size_t> LastCheckFailedParts();
size_t LastCheckPartCount();
bool StartPartRecheck(size_t part);

// What a finished check used, for the status line: 「入力 1,234 / 出力 567 / 思考 89 トークン・約 ¥0.4 (model)」 and,
// for a deprecated model, when it retires; "" when the reply did not say. Adds the check to today's total.
std::string CountCheckCost(const ProofreadingResult& result, const std::string& model);
// The price table and today's total behind it, for the settings (CostSettingLines, DailyCostLine in client/usage.h).
CostSettings& CheckCostSettings();
const DailyCost& TodaysCheckCost();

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
