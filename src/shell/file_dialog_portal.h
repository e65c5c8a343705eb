#pragma once
#include "screen/leaves/file_dialogs.h"

#include <string>

// The desktop's file chooser through the XDG desktop portal (org.freedesktop.portal.FileChooser on the session
// bus). It is asked on a worker thread, so the window keeps drawing while the desktop's dialog is up; start and
// poll are the screen's SetAsyncFileDialog pair.

// The window the dialog belongs to, as the portal names it ("x11:4a00007"; empty when not known).
void SetPortalParentWindow(const std::string& handle);
// Called on the worker thread when an answer is ready, to wake the frame loop.
void SetPortalWakeUp(void (*wakeUp)());

// False when there is no session bus to ask (the in-window chooser opens at once). Otherwise the answer comes
// through PollPortalFileDialog: Unavailable within a few seconds when no portal answers.
bool StartPortalFileDialog(bool save, const std::string& title, const std::string& start,
                           FileKind kind = FileKind::Text);
DialogAnswer PollPortalFileDialog(std::string& picked);

// Closes a dialog that is still up and waits for the worker; before the program ends.
void StopPortalFileDialog();
