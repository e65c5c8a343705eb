#pragma once
#include <cstdio>
#include <string>

// Creates a new file (never opens an existing one) that only its owner may read or write, for writing in
// text mode. Returns null with errno set when it cannot.
std::FILE* CreatePrivateFile(const std::string& path);

// Forces what was written onto the disk, so a rename that follows never exposes a half-written file.
bool SyncFile(std::FILE* file);
