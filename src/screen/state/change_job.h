#pragma once
#include "screen_state.h"

#include "text/diff.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The diff of the manuscript against a base, made on a worker: the worker owns its copies, so the screen may drop
// the job at any time; a job made for an older text or another base is dropped when it ends.
struct ChangeJob {
    std::shared_ptr<const std::string> base; // the worker's own copies (the base's shared by the jobs of one base)
    std::string text;
    unsigned version = 0;            // the editor's doc.version that `text` is
    unsigned long long baseKey = 0;  // which base, and which text of it, as the screen named it
    std::vector<DiffChange> changes; // written by the worker before `done`
    std::string shown;               // `text` with the deleted stretches put back in, as the view shows it
    std::vector<TextMark> marks;     // additions and deletions in `shown`; id: the change's index
    std::vector<size_t> shownAt;     // where each change begins in `shown`
    std::atomic<bool> done{false};
};

std::shared_ptr<ChangeJob> StartChangeJob(std::shared_ptr<const std::string> base, std::string text, unsigned version,
                                          unsigned long long baseKey);

// The view's text and marks for `job`'s changes (the worker's second step, here for the tests and the bench).
void MakeChangeDisplay(ChangeJob& job);
