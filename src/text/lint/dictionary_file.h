// Dictionary files from disk: the thin reader around LoadDictionary.
#pragma once
#include "text/lint/dictionary.h"

// Reads a regular file of at most 1 MiB; false with a reason when it cannot.
bool ReadDictionaryFile(const std::string& path, std::string* text, std::string* error);
// Reads `path` and its imports into `dictionary`; false with "PATH[:LINE]: message" when it cannot.
bool LoadDictionaryFile(const std::string& path, Dictionary* dictionary, std::string* error);
