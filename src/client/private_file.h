#pragma once
#include <cstdio>
#include <string>

// Small file operations whose safe form differs per platform (private_file_posix.cpp / private_file_win32.cpp).
// Paths are UTF-8.

// Creates a new file (never opens an existing one) that only its owner may read or write, for writing bytes as
// they are. Returns null with errno set when it cannot.
std::FILE* CreatePrivateFile(const std::string& path);

// Forces what was written onto the disk, so a rename that follows never exposes a half-written file.
bool SyncFile(std::FILE* file);

// Gives a file just made by CreatePrivateFile the permissions of `like` (the file it is about to replace), or a
// new file's usual permissions when `like` does not exist. False with errno set when it cannot.
bool MatchPermissions(std::FILE* file, const std::string& like);

// Reads at most `limit` bytes of a regular file. Opening never waits (a FIFO or a device in the file's place would
// block the program before its window opens): anything but a regular file is refused with EINVAL. Returns 0 or
// the errno that stopped it.
int ReadRegularFile(const std::string& path, size_t limit, std::string& out);

// Whether this process may write to an existing file, checked by opening it for writing without changing it.
// Returns 0 or the errno; a file that does not exist is writable as far as this goes.
int CheckWritable(const std::string& path);

// Whether `path` can name a file here at all: no NUL, and on Windows valid UTF-8 (what the wide calls take).
bool IsUsablePath(const std::string& path);

// Takes an exclusive lock on `path` (created when missing) without waiting, held until UnlockFile or until the
// process ends, however it ends. Returns -1 when another process holds it or it cannot be made.
long long TryLockFile(const std::string& path);
void UnlockFile(long long lock);
