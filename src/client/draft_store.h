#pragma once
#include "manuscript_file.h"

#include <memory>
#include <string>
#include <vector>

// The manuscript's draft: written about two seconds after a change and at exit, so a crash, a kill or a power cut
// loses at most the last moments. Each running window owns one draft (a lock held while it runs), so two windows
// never write over each other; a start takes over the newest draft that no running window owns.

// A finding the writer set aside (無視): kept with the draft, so it stays set aside for this manuscript until the
// text at its place changes.
struct IgnoredFinding {
    std::string source;   // "ai" or "local"
    std::string rule;     // the suggestion's category, the local rule's id
    size_t begin = 0, end = 0;
    std::string expected; // the text at [begin, end) when it was set aside
};

// A suggestions check's result, kept with the draft so that a check paid for outlives a crash: what the check said
// (taken again only when the list changes) and where each suggestion stands in the draft's own text (taken with the
// text, so the two always belong to the same version of the manuscript).
struct KeptSuggestion {
    std::string category, original, replacement, reason;
    bool applicable = true;
};
struct KeptCheck {
    std::string summary;
    std::string model;  // the model that answered
    std::string notes;  // why the list may be incomplete
    std::vector<KeptSuggestion> items;
};
struct KeptPlace {
    bool placed = false; // false: not found in the text
    size_t begin = 0, end = 0;
    std::string expected, fixed; // the text there when it was found, and once applied
    char state = 'o';    // as the text stood: o(pen), a(pplied), i(gnored), s(tale), n(ot found); for readers
};                       // outside the program, the screen reads the state from the text again
struct KeptSuggestions {
    std::shared_ptr<const KeptCheck> check; // none: no suggestions check to keep
    std::vector<KeptPlace> places;          // one per check->items
    bool shown = false;                     // the list was on screen (else the advice text)
};

struct Draft {
    std::string text;
    std::string path;      // the file the manuscript came from or was saved to; empty when none
    bool modified = false; // differs from that file (or, without one, is not empty)
    FileFormat format;
    std::vector<IgnoredFinding> ignored; // optional in the file: older drafts have none
    FileStamp stamp{};     // the file as this draft's window last read or wrote it; unknown in older drafts
    bool repaired = false; // read back: the text was not valid UTF-8 (a cut write) and holds U+FFFD in its place
    KeptSuggestions suggestions{}; // optional in the file: an older program ignores it and loses no text
    bool suggestionsDropped = false; // read back: the list could not be read and was left out, the text was not
};

// The draft file's bytes: one line of JSON about the file (with the format's version), then the text exactly as
// it is. Version 1 drafts had no version field; they still read.
inline constexpr int kDraftVersion = 2;
std::string SerializeDraft(const Draft& draft);
enum class DraftRead { Ok, Damaged, Newer }; // Newer: a later program's format (a newer version, or a field it
                                              // says a reader must know): left as it is, never rewritten
DraftRead ReadDraftBytes(const std::string& bytes, Draft& draft);
bool ParseDraft(const std::string& bytes, Draft& draft); // ReadDraftBytes == Ok

// What a start found in the draft folder besides the draft it took.
struct DraftClaim {
    std::string setAside; // drafts that could not be read, renamed damaged-ID.txt, comma-separated
    bool newer = false;   // a draft a newer version of the program wrote was left alone
    bool readOnly = false; // the folder cannot be written: the draft was read, not taken, and none will be written
    std::string keptAs;   // the restored draft's text was damaged (repaired); its original bytes are kept here
};

// Makes `dir` (owner-only) and takes a draft there: with `restore`, the newest readable one nobody owns, filling
// `restored` and returning true; else (or when there is none) a new one. A draft that cannot be read is set aside
// (renamed damaged-ID.txt, kept) and the next newest tried. A draft of a newer format is skipped and left
// byte-identical. In a folder that cannot be written the newest draft is still read (read-only). Call once at
// start, before StartDraftWriter.
bool ClaimDraft(const std::string& dir, bool restore, Draft& restored, DraftClaim* claim = nullptr);

// Another window's draft that no running window owns, held (locked) while the user decides about it.
struct HeldDraft {
    Draft draft;
    std::string file;
    long long lock = -1;
};

// The newest draft nobody owns that holds unsaved changes of the file `path` and is newer than that file.
bool FindUnsavedDraft(const std::string& dir, const std::string& path, HeldDraft& found);

// Lets go of a held draft: removed (its text was taken over, or the user threw it away), or left for a later start.
void ReleaseDraft(HeldDraft& held, bool remove);

// Writes the claimed draft now (atomically, owner-only). Empty on success, else the reason.
std::string WriteDraft(const Draft& draft);

// A thread that writes the draft in the background: DraftChanged hands it the latest state; it writes once the
// oldest unwritten change is kDraftDelaySeconds old, and retries after a failure until one write succeeds.
// DraftChanged is called on every edit: it copies the text into memory kept from earlier drafts, so a long text
// costs a copy and no allocation.
inline constexpr double kDraftDelaySeconds = 2.0;
void StartDraftWriter();
// `suggestions` is copied place by place into memory kept from earlier drafts; its check is shared, not copied.
void DraftChanged(const std::string& text, const std::string& path, bool modified, const FileFormat& format,
                  const std::vector<IgnoredFinding>& ignored = {}, const FileStamp& stamp = {},
                  const KeptSuggestions& suggestions = {});
// What DraftChanged handed over last is written at once rather than after the delay: a change that was paid for
// (a check's result) is not left to the moments a crash may take.
void WriteDraftSoon();
std::string DraftWriteError(); // empty while the last write went well (or none was tried)
// Writes what is pending now, stops the thread and lets go of the draft; for the end of the program.
void FinishDraft();
