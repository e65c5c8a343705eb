#include "lint_job.h"

#include "check_worker.h"

#include "text/lint/check_text.h"
#include "text/lint/dictionary_file.h"
#include "text/lint_words.h"

#include <filesystem>
#include <mutex>
#include <thread>

std::shared_ptr<LintJob> StartLintJob(const std::string& text, const LintSettings& settings,
                                      std::vector<DictionaryStatus> dictionaries)
{
    auto job = std::make_shared<LintJob>();
    job->text = text;
    job->settings = settings;
    job->dictionaries = std::move(dictionaries);
    WorkerStarted(false);
    std::thread([job]() mutable {
        // The word dictionary opens once, here rather than on the UI thread: it may take a while.
        static std::once_flag opened;
        std::call_once(opened, [&job] { OpenLintWords(LintDictionaryFolder(), &job->wordsNotice); });
        // The team's dictionaries are read again for each whole check: the team may have changed them.
        auto dictionary = std::make_shared<Dictionary>();
        for (DictionaryStatus& file : job->dictionaries) {
            std::error_code ec;
            if (file.beside && !std::filesystem::exists(std::filesystem::u8path(file.path), ec))
                continue;
            file.read = true;
            LoadDictionaryFile(file.path, dictionary.get(), &file.error);
        }
        job->dictionary = dictionary;
        for (const LintFinding& f : CheckText(job->text, job->settings, *dictionary, &job->tally))
            job->findings.push_back(FindingOf(job->text, f)); // with the text each expects
        job->tally.mayHoldMarks = MayHoldLintMarks(job->text); // kept so by UpdateLocalChecks from now on
        job->done = true;
        WakeUpScreen();
        dictionary.reset();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
        WorkerEnded(false); // last: after this the thread touches nothing shared
    }).detach();
    return job;
}
