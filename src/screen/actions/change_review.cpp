#include "change_review.h"

#include "screen/state/change_job.h"

static ChangeView& View()
{
    return CurrentScreen().changes;
}

static const std::string& BaseText()
{
    const ScreenState& s = CurrentScreen();
    switch (s.changes.base) {
    case ChangeBase::Saved: return s.manuscript.savedText;
    case ChangeBase::BeforeCheck: return s.changes.checkedText;
    default: return s.changes.openedText;
    }
}

// Names the chosen base's text as it is now, cheaply: a save or an open changes the file's stamp, and the others
// bump the generation when they set their text.
static unsigned long long BaseKey()
{
    const ScreenState& s = CurrentScreen();
    unsigned long long key = 1469598103934665603ull;
    auto mix = [&key](unsigned long long v) { key = (key ^ v) * 1099511628211ull; };
    mix(static_cast<unsigned long long>(s.changes.base));
    mix(s.changes.baseGeneration);
    if (s.changes.base == ChangeBase::Saved) {
        mix(s.manuscript.stamp.hash);
        mix(s.manuscript.stamp.size);
        mix(static_cast<unsigned long long>(s.manuscript.stamp.mtime));
        mix(s.manuscript.savedText.size());
        mix(s.manuscript.savedKnown);
        mix(std::hash<std::string>()(s.manuscript.path));
    }
    return key;
}

static bool Fresh(const ChangeJob* job)
{
    return job && job->version == ManuscriptView().doc.version && job->baseKey == BaseKey();
}

// The read-only view holds the diff it shows: compared whole once, when a new one comes.
static void HoldInView()
{
    ChangeView& v = View();
    if (!v.shown || !v.result || v.viewHolds == v.result.get())
        return;
    TextViewSync(v.view, v.result->shown, TextViewFlags_ReadOnly);
    v.viewHolds = v.result.get();
}

// A text this small is copied for the worker in microseconds.
static const size_t kSmallText = 64 * 1024;
static const double kPauseSeconds = 0.3;

void UpdateChangeReview(double now)
{
    ChangeView& v = View();
    const Manuscript& m = CurrentScreen().manuscript;
    if (!v.openedKnown) { // the first frame: the text the program started with, or the file a draft is of
        v.openedText = m.savedKnown && !m.path.empty() ? m.savedText : ManuscriptView().doc.text;
        v.openedKnown = true;
    }
    if (v.job && v.job->done) {
        if (Fresh(v.job.get())) { // else a newer text or another base: dropped
            v.result = std::move(v.job);
            if (v.current >= int(v.result->changes.size()))
                v.current = -1;
        }
        v.job.reset();
    }
    HoldInView();
    const Document& doc = ManuscriptView().doc;
    if (doc.version != v.editSeen) {
        v.typing = v.editAt >= 0.0 && now - v.editAt < kPauseSeconds;
        v.editSeen = doc.version;
        v.editAt = now;
    }
    bool due = doc.text.size() < kSmallText || !v.typing || now - v.editAt >= kPauseSeconds;
    if (!v.job && due && !Fresh(v.result.get())) {
        unsigned long long key = BaseKey();
        if (!v.baseCopy || v.baseCopyKey != key) { // copied once per base, not per edit
            v.baseCopy = std::make_shared<const std::string>(BaseText());
            v.baseCopyKey = key;
        }
        v.job = StartChangeJob(v.baseCopy, ManuscriptView().doc.text, ManuscriptView().doc.version, key);
    }
}

const ChangeJob* LastChanges()
{
    return View().result.get();
}

bool ChangesCurrent()
{
    return Fresh(View().result.get());
}

void ShowChanges(bool shown)
{
    View().shown = shown;
    HoldInView();
}

void ChooseChangeBase(ChangeBase base)
{
    View().base = base;
    View().baseChosen = true;
    View().current = -1;
}

void NoteManuscriptOpened(const std::string& text)
{
    View().openedText = text;
    View().openedKnown = true;
    View().checkedKnown = false; // another manuscript: the last check's text was of the one before
    if (View().base == ChangeBase::BeforeCheck)
        View().base = ChangeBase::Opened;
    View().baseGeneration++;
}

void NoteCheckStarted(const std::string& text)
{
    View().checkedText = text;
    View().checkedKnown = true;
    if (!View().baseChosen) // what a writer reviews after a check: what it changed (a pasted text was never opened)
        View().base = ChangeBase::BeforeCheck;
    View().baseGeneration++;
}

bool RevertChange(int index)
{
    const ChangeJob* r = View().result.get();
    if (!Fresh(r) || index < 0 || index >= int(r->changes.size()))
        return false;
    TextEdit edit = RevertEdit(r->changes[size_t(index)], *r->base);
    if (!TextViewReplace(ManuscriptView(), g_textBuffer, {edit}))
        return false;
    TextViewSelect(ManuscriptView(), edit.begin, edit.begin + edit.replacement.size());
    View().current = -1;
    return true;
}

bool RevertAllChanges()
{
    const ChangeJob* r = View().result.get();
    if (!Fresh(r) || r->changes.empty())
        return false;
    View().current = -1;
    return TextViewReplace(ManuscriptView(), g_textBuffer, RevertAllEdits(r->changes, *r->base));
}

void SelectChange(int index)
{
    ChangeView& v = View();
    const ChangeJob* r = v.result.get();
    if (!Fresh(r) || index < 0 || index >= int(r->changes.size()))
        return;
    const DiffChange& c = r->changes[size_t(index)];
    TextViewSelect(ManuscriptView(), c.textBegin, c.textEnd);
    v.current = index;
    v.scrollToCurrent = true;
    if (v.viewHolds == r) {
        size_t at = r->shownAt[size_t(index)];
        TextViewSelect(v.view, at, at + (c.baseEnd - c.baseBegin) + (c.textEnd - c.textBegin));
    }
}

void GoToChange(bool backwards)
{
    ChangeView& v = View();
    const ChangeJob* r = v.result.get();
    if (!Fresh(r) || r->changes.empty())
        return;
    const Document& doc = ManuscriptView().doc;
    size_t from = SelectionBegin(doc);
    int n = int(r->changes.size());
    int to = backwards ? n - 1 : 0; // past the last one: round again
    if (v.current >= 0 && v.current < n && r->changes[size_t(v.current)].textBegin == from &&
        r->changes[size_t(v.current)].textEnd == SelectionEnd(doc)) {
        to = (v.current + (backwards ? n - 1 : 1)) % n; // on from the one selected (a deletion selects nothing)
    } else if (backwards) {
        for (int i = n - 1; i >= 0; i--)
            if (r->changes[size_t(i)].textBegin < from) {
                to = i;
                break;
            }
    } else {
        for (int i = 0; i < n; i++)
            if (r->changes[size_t(i)].textBegin >= from) {
                to = i;
                break;
            }
    }
    SelectChange(to);
}
