#pragma once
#include "screen/state/screen_state.h"

#include <string>

struct ChangeJob;

// 変更の確認: the manuscript against a base (as opened, as saved, as the last check started), its changes reverted
// one by one or all at once, each as one undo step of the manuscript. The diff is made on a worker.

// At the start of a frame (`now`: ImGui's time): takes a finished diff, and starts another when the text or the base
// has moved on since, one at a time. A large text being typed into waits until the typing pauses, so that a
// keystroke never pays for copying it; a single edit (a revert, an apply) is compared again at once.
void UpdateChangeReview(double now);

// The last diff made (null before the first); ChangesCurrent: it is of the text and the base as they are now.
const ChangeJob* LastChanges();
bool ChangesCurrent();

void ShowChanges(bool shown);
void ChooseChangeBase(ChangeBase base);

// The bases' texts, kept as they are set: a file opened, a check started.
void NoteManuscriptOpened(const std::string& text);
void NoteCheckStarted(const std::string& text);

// Gives back the base's stretch of one change, or of all; false when the diff is not of the text as it is now.
bool RevertChange(int index);
bool RevertAllChanges();

// Selects a change in the manuscript and in the view; F8 / Shift+F8 go to the next or the one before.
void SelectChange(int index);
void GoToChange(bool backwards);
