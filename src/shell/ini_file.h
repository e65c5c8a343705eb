#pragma once
#include <string>

// imgui.ini, read and written here rather than by Dear ImGui's own fopen: owner-only and whole (a new file, then a
// rename), like every other file of ours.

// Reads the file into the current context and stops the library from writing it itself. Before the first frame,
// after the settings handlers are registered.
void LoadIniFile(const std::string& path);

// Writes the settings when the library has changes to keep (it asks a few seconds after a change). Once a frame.
void SaveIniFileWhenAsked(const std::string& path);

// Writes the settings; at the end, before the context is destroyed.
void SaveIniFile(const std::string& path);
