// Reports CI tools read: checkstyle XML (reviewdog, Jenkins), SARIF 2.1.0 (code scanning) and reviewdog's rdjson.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct CiFinding {
    std::string file;          // as named on the command line ("<stdin>" for standard input)
    std::string rule;          // a local rule's id or a suggestion's category
    std::string message;
    std::string source;        // "brevita" or "Gemini"
    size_t line = 1, column = 1, endLine = 1, endColumn = 1;   // from 1; columns in code points
    size_t byteColumn = 1, endByteColumn = 1;                   // from 1; columns in UTF-8 bytes (rdjson)
    bool hasFix = false;
    std::string fix;           // replaces the span
};

// A finding of text[begin, end) (bytes); `lines` is LineStarts(text) (lines split at LF, CR LF or CR).
CiFinding MakeCiFinding(const std::string& file, const std::string& text, const std::vector<size_t>& lines,
                        size_t begin, size_t end);

struct CiRule {
    std::string id, name;
};

bool IsCiFormat(const std::string& format); // checkstyle, sarif or rdjson

// The whole report. `files`: every file checked, those without findings too (checkstyle lists them).
std::string CiReport(const std::string& format, const std::vector<std::string>& files,
                     const std::vector<CiRule>& rules, const std::vector<CiFinding>& findings);

// The AI check's suggestions as such a report: each found one at its place with its replacement as the fix (those
// not found in the manuscript are left out: a report needs a place).
struct Suggestion;
struct Located;
std::string SuggestionsCiReport(const std::string& format, const std::string& file,
                                const std::vector<Suggestion>& suggestions, const std::vector<Located>& located,
                                const std::string& manuscript);
