#pragma once
#include "screen_state.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// A whole local check on a worker (start-up, a paste, a file opened, a settings change): the local rules and the
// team's dictionaries, read again for each check. It works on its own copy, so the screen may drop it at any time.
struct LintJob {
    std::string text;
    LintSettings settings;
    std::vector<DictionaryStatus> dictionaries;   // the files to read; the worker fills in each one's error
    std::shared_ptr<const Dictionary> dictionary; // what they hold, for the paragraph checks that follow
    std::vector<Finding> findings;                // written by the worker before `done`, in order
    LintTally tally;
    std::string wordsNotice;                      // why the word-class rules are off (the first check says)
    std::atomic<bool> done{false};
};

std::shared_ptr<LintJob> StartLintJob(const std::string& text, const LintSettings& settings,
                                      std::vector<DictionaryStatus> dictionaries);
