#pragma once
#include <string>

// Standard output, checked: a full disk, /dev/full or a closed pipe must never look like a finished run. Every mode
// writes through WriteOutput (or stdio, whose error flag FinishOutput reads too) and ends with FinishOutput.

// Writes all of `bytes` to standard output; false once anything failed to get there.
bool WriteOutput(const std::string& bytes);

// Flushes and closes standard output. When any write or the close failed: one line on standard error and exit
// status 2; else `code`.
int FinishOutput(int code);
