#include "manuscript_files.h"

#include "change_review.h"
#include "local_findings.h"
#include "suggestion_findings.h"
#include "screen/leaves/texts.h"
#include "screen/state/check_worker.h"
#include "screen/state/screen_state.h"

#include "client/app_dirs.h"
#include "client/draft_store.h"
#include "client/manuscript_file.h"
#include "text/file_name.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

using Purpose = Manuscript::Purpose;
using Question = Manuscript::Question;

static Manuscript& F()
{
    return CurrentScreen().manuscript;
}

void SetFileDialog(FileDialogFn dialog)
{
    F().dialog = dialog;
}

void SetAsyncFileDialog(StartDialogFn start, PollDialogFn poll)
{
    F().startDialog = start;
    F().pollDialog = poll;
}

std::string FileName(const std::string& path)
{
    return path.empty() ? kUntitled : fs::u8path(path).filename().u8string();
}

static void Notice(const std::string& text, bool error)
{
    F().notice = text;
    F().noticeIsError = error;
    F().noticeUntilEdit = false;
}

// A notice that says something once: it goes when the writer next changes the text.
static void NoticeUntilEdit(const std::string& text)
{
    Notice(text, false);
    F().noticeUntilEdit = true;
    F().noticeSeen = false;
}

static void ClearNoticeAfterEdit()
{
    if (!F().noticeUntilEdit)
        return;
    const TextViewState& view = ManuscriptView();
    if (!F().noticeSeen && view.started) {
        F().noticeSeen = true;
        F().noticeVersion = view.doc.version;
    } else if (F().noticeSeen && view.doc.version != F().noticeVersion) {
        F().notice.clear();
        F().noticeUntilEdit = false;
    }
}

// How long before the writer's time a round's edits are handed over (the frame loop wakes for it).
constexpr double kDraftHandAhead = 0.1;

static void NoteModified()
{
    F().modified = !F().savedKnown || g_textBuffer != F().savedText;
    F().markedVersion = ManuscriptView().doc.version;
}

// The draft writer hears of the text now, with the suggestion list's places at the text's version (its check shared,
// not copied); the first text of a round starts the writer's clock.
static void NoteDraft()
{
    NoteModified();
    DraftChanged(g_textBuffer, F().path, F().modified, F().format, IgnoredFindings(), F().stamp,
                 KeepSuggestionList());
    if (SuggestionListKey() != F().seenSuggestions && !CheckRunning())
        WriteDraftSoon(); // a check's result just came: kept at once
    F().seenVersion = ManuscriptView().doc.version;
    F().seenIgnored = IgnoredGeneration();
    F().seenSuggestions = SuggestionListKey();
    auto now = std::chrono::steady_clock::now();
    if (!F().draftRound || now >= F().draftDue) {
        F().draftRound = true;
        F().draftDue = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(kDraftDelaySeconds));
    }
}

// The draft as it stands, for a write right away.
static Draft DraftNow()
{
    Draft draft{g_textBuffer, F().path, F().modified, F().format, IgnoredFindings(), F().stamp, false};
    draft.suggestions = KeepSuggestionList();
    return draft;
}

void HandOverDraft()
{
    if (SecondsUntilDraftHandOver() >= 0.0)
        NoteDraft();
}

double SecondsUntilDraftHandOver()
{
    if (SuggestionListKey() != F().seenSuggestions)
        return 0.0; // a new or changed suggestion list goes at once
    if (ManuscriptView().doc.version == F().seenVersion && IgnoredGeneration() == F().seenIgnored)
        return -1.0;
    if (!F().draftRound)
        return 0.0;
    std::chrono::duration<double> left = F().draftDue - std::chrono::steady_clock::now();
    return std::max(0.0, left.count() - kDraftHandAhead);
}

static void Ask(Question question, const std::string& path);

// A draft of this file with changes that were never saved (a window that crashed or was killed): offered.
static void OfferUnsavedDraft()
{
    ReleaseDraft(F().offered, false);
    if (!FindUnsavedDraft(DraftDir(), F().path, F().offered))
        return;
    if (F().offered.draft.text == g_textBuffer)
        ReleaseDraft(F().offered, true); // nothing in it that the file lacks
    else
        Ask(Manuscript::Question::RestoreDraft, F().path);
}

static void RestoreOffered()
{
    SetManuscriptText(F().offered.draft.text);
    RestoreSuggestionList(F().offered.draft.suggestions); // the other window's check, if it kept one
    F().format = F().offered.draft.format;
    if (ImGui::GetCurrentContext())
        ImGui::ClearActiveID();
    NoteDraft();
    // This window's draft holds the text before the other one goes.
    if (WriteDraft(DraftNow()).empty())
        ReleaseDraft(F().offered, true);
    else
        ReleaseDraft(F().offered, false);
    NoticeUntilEdit(kDraftRestoredNotice);
}

static void OpenNow(const std::string& path)
{
    OpenedManuscript opened = OpenManuscript(path);
    if (!opened.ok) {
        Notice(opened.error, true); // the editor keeps what it had
        return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::u8path(path), ec);
    F().path = ec ? path : absolute.u8string();
    F().format = opened.format;
    F().stamp = opened.stamp;
    SetManuscriptText(std::move(opened.text));
    F().savedText = g_textBuffer;
    F().savedKnown = true;
    NoteManuscriptOpened(g_textBuffer);
    if (ImGui::GetCurrentContext())
        ImGui::ClearActiveID(); // an editor being typed in would keep its own copy of the old text
    Notice(opened.notice.empty() ? std::string(kOpenedNotice) + ": " + FileName(F().path) : opened.notice,
           false);
    NoteDraft();
    OfferUnsavedDraft();
}

static void Ask(Question question, const std::string& path)
{
    F().question = question;
    F().questionPath = path;
    F().questionRequested = true;
}

static void OpenAsked(const std::string& path)
{
    if (F().modified)
        Ask(Manuscript::Question::DiscardAndOpen, path);
    else
        OpenNow(path);
}

void OpenDroppedFile(const std::string& path)
{
    OpenAsked(path);
}

// Whether `path` is the open file and another program wrote it since this window read or wrote it.
static bool ChangedElsewhere(const std::string& path)
{
    if (F().path.empty() || !F().stamp.known)
        return false;
    std::error_code ec, gone;
    fs::path target = fs::absolute(fs::u8path(path), ec);
    bool same = fs::equivalent(target, fs::u8path(F().path), gone) || target == fs::u8path(F().path);
    return same && !SameContent(F().stamp, ReadFileStamp(F().path));
}

enum class OverChange { Ask, Overwrite };
static void SaveTo(const std::string& path, const FileFormat& format, OverChange over = OverChange::Ask)
{
    if (over == OverChange::Ask && ChangedElsewhere(path)) {
        Ask(Question::FileChanged, path);
        return;
    }
    SaveOutcome saved = SaveManuscript(path, g_textBuffer, format);
    if (saved.needsUtf8) {
        F().unencodable = saved.unencodable;
        Ask(Manuscript::Question::SaveAsUtf8, path);
        return;
    }
    if (!saved.ok) {
        Notice(saved.error, true);
        F().closeAfterSave = false; // the window stays, with the reason
        F().openAfterSave.clear();
        return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::u8path(path), ec);
    F().path = ec ? path : absolute.u8string();
    F().format = format;
    F().stamp = saved.stamp;
    F().savedText = g_textBuffer;
    F().savedKnown = true;
    Notice(std::string(kSavedNotice) + ": " + FileName(F().path), false);
    NoteDraft();
    if (F().closeAfterSave)
        F().closeApproved = true;
    if (!F().openAfterSave.empty()) {
        std::string next = std::move(F().openAfterSave);
        F().openAfterSave.clear();
        OpenNow(next);
    }
}

// No file was chosen: nothing saved, so a close that waited for the save does not happen either.
static void ChoiceCancelled()
{
    F().choosing = Purpose::None;
    F().closeAfterSave = false;
    F().openAfterSave.clear();
}


static const char* ChooserTitle(Purpose purpose)
{
    if (purpose == Purpose::ExportFindings)
        return kExportFindingsTitle;
    return purpose == Manuscript::Purpose::Open ? kOpenTitle : purpose == Manuscript::Purpose::SaveAs ? kSaveTitle : kSaveAdviceTitle;
}

void ChooseFile(Manuscript::Purpose purpose)
{
    bool save = purpose != Manuscript::Purpose::Open;
    const char* title = ChooserTitle(purpose);
    std::string start = F().path;
    if (purpose == Manuscript::Purpose::SaveAs && start.empty()) // named after its first heading, .md for Markdown
        start = (fs::current_path() / fs::u8path(ProposedFileName(ManuscriptView().doc.text))).u8string();
    if (purpose == Manuscript::Purpose::SaveAdvice) {
        fs::path base = F().path.empty() ? fs::current_path() / "advice" : fs::u8path(F().path);
        start = (base.parent_path() / (base.stem().u8string() + "-advice.md")).u8string();
    }
    if (purpose == Purpose::ExportFindings) {
        fs::path base = F().path.empty() ? fs::current_path() / "suggestions" : fs::u8path(F().path);
        start = (base.parent_path() / (base.stem().u8string() + "-suggestions.csv")).u8string();
    }
    if (purpose == Manuscript::Purpose::Open && !start.empty())
        start = fs::u8path(start).parent_path().u8string();
    F().choosing = purpose;
    if (F().startDialog && F().pollDialog && F().startDialog(save, title, start, FileKind::Text)) {
        F().waitingForDesktop = true;
        F().chooserStart = start;
        return;
    }
    if (!F().dialog) {
        OpenFileChooser(F().chooser, save ? ChooserMode::Save : ChooserMode::Open, title, start);
        return;
    }
    std::string picked;
    if (F().dialog(save, title, start, picked, FileKind::Text) && !picked.empty())
        PickedFile(picked);
    else
        ChoiceCancelled();
    F().choosing = Manuscript::Purpose::None;
}

// 「指摘を書き出す」: Markdown for a .md (or .markdown) name, else CSV (.csv added to a name without an extension).
static void ExportFindingsTo(const std::string& path)
{
    std::string ext = fs::u8path(path).extension().u8string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool markdown = ext == ".md" || ext == ".markdown";
    std::string target = ext.empty() ? path + ".csv" : path;
    SaveOutcome saved = SaveTextFile(target, ExportedSuggestions(markdown));
    if (saved.ok)
        Notice(std::string(kExportedNotice) + ": " + FileName(target), false);
    else
        Notice(FileName(target) + ": " + saved.error, true); // which file could not be written, and why
}

void PickedFile(const std::string& path)
{
    Purpose purpose = F().choosing;
    F().choosing = Manuscript::Purpose::None;
    if (purpose == Manuscript::Purpose::Open) {
        OpenAsked(path);
    } else if (purpose == Manuscript::Purpose::SaveAs) {
        SaveTo(path, F().format);
    } else if (purpose == Manuscript::Purpose::SaveAdvice) {
        std::string target = fs::u8path(path).has_extension() ? path : path + ".md";
        SaveOutcome saved = SaveTextFile(target, g_feedbackBuffer);
        Notice(saved.ok ? std::string(kSavedNotice) + ": " + FileName(target) : saved.error, !saved.ok);
    } else if (purpose == Purpose::ExportFindings) {
        ExportFindingsTo(path);
    }
}

// The desktop's chooser, asked once a frame while it is up.
static void PollDesktopChooser()
{
    if (!F().waitingForDesktop)
        return;
    std::string picked;
    DialogAnswer answer = F().pollDialog(picked);
    if (answer == DialogAnswer::Pending)
        return;
    F().waitingForDesktop = false;
    if (answer == DialogAnswer::Picked && !picked.empty()) {
        PickedFile(picked);
    } else if (answer == DialogAnswer::Unavailable) {
        OpenFileChooser(F().chooser, F().choosing == Manuscript::Purpose::Open ? ChooserMode::Open : ChooserMode::Save, ChooserTitle(F().choosing),
                        F().chooserStart);
    } else {
        if (answer == DialogAnswer::NotLocal)
            Notice(kNotLocalNotice, true);
        ChoiceCancelled();
    }
}

void SaveManuscriptFile()
{
    if (F().path.empty())
        ChooseFile(Manuscript::Purpose::SaveAs);
    else
        SaveTo(F().path, F().format);
}

void StartFiles(const char* file)
{
    Draft draft;
    DraftClaim claim;
    bool fileChanged = false;
    F().closeApproved = F().closeAfterSave = false;
    bool restored = ClaimDraft(DraftDir(), file == nullptr, draft, &claim);
    if (restored) {
        SetManuscriptText(draft.text);
        F().path = draft.path;
        F().format = draft.format;
        F().savedText.clear();
        F().savedKnown = true;
        // The file as it is now says whether the draft differs from it, and whether another program wrote it
        // since the draft's window last read or wrote it.
        if (!F().path.empty()) {
            OpenedManuscript onDisk = OpenManuscript(F().path);
            F().savedKnown = onDisk.ok;
            F().savedText = onDisk.ok ? onDisk.text : "";
            F().stamp = draft.stamp.known ? draft.stamp : onDisk.stamp; // an older draft: from now on
            fileChanged = draft.stamp.known && !SameContent(draft.stamp, onDisk.stamp);
        }
        F().modified = !F().savedKnown || g_textBuffer != F().savedText;
        if (F().modified)
            NoticeUntilEdit(kDraftRestoredNotice);
        RestoreIgnoredFindings(draft.ignored);
        RestoreSuggestionList(draft.suggestions); // located in the text just restored
    }
    // Kept until the next file action, with the restore's word if there was one.
    std::string notes;
    auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : " / ") + text; };
    if (claim.readOnly && restored) // else the draft writer's own line says it cannot write
        note(kReadOnlyDraftsNotice);
    if (draft.repaired)
        note(std::string(kRepairedDraftNotice) + (claim.keptAs.empty() ? "" : ": " + claim.keptAs));
    if (claim.newer)
        note(kNewerDraftNotice);
    if (draft.suggestionsDropped)
        note(kSuggestionsDroppedNotice);
    if (!claim.setAside.empty())
        note(std::string(kDraftSetAsideNotice) + ": " + claim.setAside);
    if (!notes.empty())
        Notice((F().modified ? std::string(kDraftRestoredNotice) + " / " : "") + notes, true);
    if (fileChanged && !file)
        Ask(Question::DraftFileChanged, F().path);
    F().seenVersion = ManuscriptView().doc.version;
    F().seenSuggestions = SuggestionListKey();
    StartDraftWriter();
    if (file)
        OpenNow(file);
}

bool FilesMayClose()
{
    if (F().closeApproved)
        return true;
    if (F().question == Question::Close)
        return false;
    HandOverDraft(); // an edit the draft writer was not handed yet
    if (!F().modified)
        return true; // everything is in the file
    std::string error = WriteDraft(DraftNow());
    if (error.empty())
        return true;
    F().closeReason = error;
    Ask(Question::Close, F().path);
    return false;
}

bool FilesCloseApproved()
{
    return F().closeApproved;
}

void FinishFiles()
{
    // An edit of the last frame, or a change since it the editor has not seen yet.
    const TextViewState& view = ManuscriptView();
    if (SecondsUntilDraftHandOver() >= 0.0 || (view.started && g_textBuffer != view.doc.text))
        NoteDraft();
    ReleaseDraft(F().offered, false); // undecided: offered again next time
    FinishDraft();
}

std::string WindowTitle()
{
    std::string title = "Brevita Article Proofreading (Rev2)";
    if (!F().path.empty())
        title = FileName(F().path) + " - " + title;
    return F().modified ? "*" + title : title;
}

void UpdateFiles()
{
    // An edit since the draft last heard of the text: the modified mark, and the draft to write. Every change of the
    // text passes through the editor's document (the frame begins by taking one made elsewhere), whose version grows.
    if (ManuscriptView().doc.version != F().markedVersion)
        NoteModified();
    if (SecondsUntilDraftHandOver() == 0.0)
        NoteDraft(); // the text, what 無視 set aside in it, or the suggestion list
    ClearNoticeAfterEdit();
    if (F().modified && !F().noticeIsError && F().notice.rfind(kSavedNotice, 0) == 0)
        F().notice.clear(); // edited since: no longer saved
    PollDesktopChooser();
}

void AnswerFileQuestion(int answer)
{
    Manuscript::Question question = F().question;
    F().question = Manuscript::Question::None;
    if (question == Question::RestoreDraft) {
        if (answer == 0)
            RestoreOffered();
        else
            ReleaseDraft(F().offered, true);
    } else if (question == Question::DiscardAndOpen && answer == 0) {
        OpenNow(F().questionPath);
    } else if (question == Question::DiscardAndOpen && answer == 1) {
        F().openAfterSave = F().questionPath; // opened once the save went through
        SaveManuscriptFile();
    } else if (question == Question::SaveAsUtf8 && answer == 0) {
        FileFormat utf8 = F().format;
        utf8.encoding = TextEncoding::Utf8;
        utf8.bom = false;
        SaveTo(F().questionPath, utf8, OverChange::Overwrite); // a change elsewhere was asked about before
    } else if (question == Question::FileChanged) {
        if (answer == 0) {
            SaveTo(F().questionPath, F().format, OverChange::Overwrite);
        } else if (answer == 1) {
            F().closeAfterSave = false; // nothing was saved: the window stays
            F().openAfterSave.clear();
            OpenNow(F().path);          // the writer chose the file's text over the window's
        } else if (answer == 2) {
            ChooseFile(Purpose::SaveAs);
        } else {
            F().closeAfterSave = false;
            F().openAfterSave.clear();
        }
    } else if (question == Question::DraftFileChanged) {
        if (answer == 0)
            OpenNow(F().path);
    } else if (question == Question::Close) {
        if (answer == 0) {
            F().closeAfterSave = true;
            SaveManuscriptFile();
        } else if (answer == 1) {
            F().closeApproved = true;
        }
    }
}

void PutOffFileQuestion()
{
    if (F().question == Manuscript::Question::RestoreDraft)
        ReleaseDraft(F().offered, false); // the draft stays for a later start
    F().question = Manuscript::Question::None;
    F().closeAfterSave = false;
    F().openAfterSave.clear();
}

void ChooserClosed()
{
    if (F().choosing != Manuscript::Purpose::None && !F().dialog && !F().waitingForDesktop)
        ChoiceCancelled();
}

const std::string& ManuscriptPath()
{
    return F().path;
}
