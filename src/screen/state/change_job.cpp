/*
 * Diffs a text against its base on a detached thread and merges both into one display string with
 * coloured marks. The screen polls `done` and may read the worker's results only once it is set.
 */
#include "change_job.h"

#include "check_worker.h"

#include <thread>

// Deleted text struck through on red, added text on green: readable on the dark panes.
static const ImU32 kDeletedText = IM_COL32(255, 150, 150, 255);
static const ImU32 kDeletedBackground = IM_COL32(190, 60, 60, 90);
static const ImU32 kAddedBackground = IM_COL32(60, 170, 80, 110);

// Changes must be in text order without overlap, as `from` only moves forward. Base "abcd" and
// text "aXd", with base 1-3 replaced by text 1-2, give "abcXd": deletion mark 1-3, addition mark
// 3-4, shownAt 1.
void MakeChangeDisplay(ChangeJob& job)
{
    job.shown.clear();
    job.marks.clear();
    job.shownAt.clear();
    job.shown.reserve(job.text.size() + 64);
    size_t from = 0;
    for (size_t i = 0; i < job.changes.size(); i++) {
        const DiffChange& c = job.changes[i];
        job.shown.append(job.text, from, c.textBegin - from);
        // One entry per change, before either mark, so shownAt and changes share their indices.
        job.shownAt.push_back(job.shown.size());
        if (c.baseEnd > c.baseBegin) {
            TextMark m;
            m.begin = job.shown.size();
            job.shown.append(*job.base, c.baseBegin, c.baseEnd - c.baseBegin);
            m.end = job.shown.size();
            m.text = kDeletedText;
            m.background = kDeletedBackground;
            m.strike = true;
            m.id = int(i);
            job.marks.push_back(m);
        }
        if (c.textEnd > c.textBegin) {
            TextMark m;
            m.begin = job.shown.size();
            job.shown.append(job.text, c.textBegin, c.textEnd - c.textBegin);
            m.end = job.shown.size();
            m.background = kAddedBackground;
            m.id = int(i);
            job.marks.push_back(m);
        }
        from = c.textEnd;
    }
    job.shown.append(job.text, from, std::string::npos);
}

std::shared_ptr<ChangeJob> StartChangeJob(std::shared_ptr<const std::string> base, std::string text, unsigned version,
                                          unsigned long long baseKey)
{
    auto job = std::make_shared<ChangeJob>();
    job->base = std::move(base);
    job->text = std::move(text);
    job->version = version;
    job->baseKey = baseKey;
    // Counted before the thread exists, so a shutdown wait cannot see zero while it is still
    // starting.
    WorkerStarted(false); // ends soon (the diff's work is bounded): waited for at shutdown
    std::thread([job]() mutable {
        job->changes = DiffTexts(*job->base, job->text);
        MakeChangeDisplay(*job);
        // Set after all results are written: the atomic store is what makes them visible to the
        // screen's thread.
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done
        WorkerEnded(false);
    }).detach();
    return job;
}
