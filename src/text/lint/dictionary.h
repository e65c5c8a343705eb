// A team's dictionary, in the YAML that writing teams share for prh: `version: 1`, `rules:` (each an `expected` form
// with `pattern` / `patterns`, plain strings or JavaScript regular expressions `/.../flags`, and `specs` that must
// hold when the file loads) and `imports:`. Regular expressions run on PCRE2 with JavaScript's meaning.
// Pure: files named by `imports:` are read through the caller's reader.
#pragma once
#include "text/lint.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct DictionaryRule; // its compiled patterns (dictionary.cpp)

struct Dictionary
{
    std::vector<std::shared_ptr<const DictionaryRule>> rules; // in the order read; an earlier rule wins an overlap
    std::vector<std::string> files;                           // every file read, imports too
};

// Reads a dictionary file; false with a reason when it cannot.
using DictionaryReader = std::function<bool(const std::string& path, std::string* text, std::string* error)>;

// Adds the rules of dictionary `text` to `dictionary`. `path` names it in messages and anchors its imports. False
// with "PATH:LINE: message" for a broken file, a bad pattern, a failing spec or an import that fails; nothing of
// this file is added then.
bool LoadDictionary(std::string_view text, const std::string& path, const DictionaryReader& read,
                    Dictionary* dictionary, std::string* error);

// Findings of rule "dict", each with the expected form as its fix, sorted by position. Patterns match within a
// line, so a paragraph checked alone gives what the whole text gives there.
std::vector<LintFinding> CheckDictionary(const Dictionary& dictionary, std::string_view text);
// The same for text[begin, end) (a paragraph after an edit), positions in the whole text, which the directives
// are read from.
std::vector<LintFinding> CheckDictionaryParagraph(const Dictionary& dictionary, std::string_view text, size_t begin,
                                                  size_t end);
