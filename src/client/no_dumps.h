#pragma once

// The key and the manuscript live in this process's memory: a crash must not write them into a core dump or an
// error report, nor may another process of the same user read them through a debugger's view of this one.
// Called first thing in main; failures are ignored (the program still works, only less guarded).
void KeepOutOfCrashDumps();
