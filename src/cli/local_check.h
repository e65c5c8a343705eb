// brevita-check --local: the lint rules on files or standard input, no key and no network.
#pragma once

// argv holds the arguments after the program name, without --local. Exit status: 0 no findings, 1 findings,
// 2 bad usage or an unreadable file.
int RunLocalCheck(int argc, char** argv);

// Platform: standard input and output that keep bytes as they are (no CR LF translation).
void UseBinaryStandardStreams();
