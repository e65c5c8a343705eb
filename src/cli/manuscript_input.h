// A manuscript as brevita-check reads it: from a file or standard input, decoded as the window decodes a file.
#pragma once
#include "client/manuscript_file.h"

#include <string>

struct ManuscriptInput {
    bool ok = false;
    std::string text;   // UTF-8, without a byte-order mark, line breaks as in the file (positions count CR)
    FileFormat format;
    std::string error;  // why it cannot be read
    std::string note;   // how it was read, when that is worth a line (CP932)
};

// `path` "-" or null: standard input. UTF-8 with or without its mark and CP932 are read; a folder, a binary file,
// another encoding or more than `limit` bytes are refused with the reason.
ManuscriptInput ReadManuscriptInput(const char* path, size_t limit);

// The text back in the file's own encoding and mark (line breaks are already the file's). False when the encoding
// cannot hold the text.
bool EncodeManuscriptOutput(const std::string& text, const FileFormat& format, std::string& bytes);

// Why the text cannot be printed back in the file's encoding (the characters it cannot hold, with line:column),
// for standard error; empty when it can. --fix then prints nothing: a script's output must read back as the text.
std::string OutputRefusal(const std::string& text, const FileFormat& format);
