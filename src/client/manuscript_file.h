#pragma once
#include <map>
#include <string>
#include <vector>

// A manuscript on disk: its bytes to the editor's UTF-8 text and back, keeping how the file was written (encoding,
// byte-order mark, line breaks), so saving an unchanged manuscript writes the same bytes. Paths are UTF-8.

enum class TextEncoding { Utf8, Cp932 };

struct FileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;  // a UTF-8 byte-order mark starts the file
    bool crlf = false; // every line ends in CR LF (the text in the editor has LF alone)
    // CP932 spells some characters twice (NEC row 13, NEC-selected and IBM extensions). For each code the encoder
    // writes by default where the file used another: the codes the file used, in order of occurrence, or one code
    // when it always used that one. Saving writes them back, so an unchanged file keeps its bytes.
    std::map<unsigned, std::vector<unsigned>> cp932Codes;
};

inline constexpr size_t kMaxManuscriptBytes = 64u << 20;

// Bytes as read from a file -> the editor's text. UTF-8 when valid, else CP932 when it decodes as such; anything
// else, and any file with NUL bytes (not a text file), gives false and the reason in `error`.
bool DecodeManuscript(const std::string& bytes, std::string& text, FileFormat& format, std::string& error);

// The editor's text with the file's line breaks (CR LF where the file had them).
std::string WithFileLineBreaks(const std::string& text, const FileFormat& format);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// The bytes with every invalid UTF-8 sequence (a cut character, a stray byte) replaced by U+FFFD; `repaired` says
// whether there was one.
std::string RepairUtf8(const std::string& bytes, bool* repaired = nullptr);

// A character the file's encoding cannot hold, and where it is in the editor's text (1-based line and character).
struct Unencodable {
    size_t offset = 0;
    int line = 0, column = 0;
    std::string character;
};

// The characters of `text` that would not read back as themselves from the file's bytes (CP932: ¥ — 〜 and the like,
// which the encoder turns into look-alikes, and what it cannot write at all). Empty for UTF-8.
std::vector<Unencodable> UnencodableCharacters(const std::string& text, const FileFormat& format);

// "¥ (1 行 1 文字目)、〜 (1 行 7 文字目)": at most `limit` of them, then how many more.
std::string DescribeUnencodable(const std::vector<Unencodable>& list, size_t limit = 8);

// What a file was when it was read or last written: its size, modification time and a hash of its bytes. Two
// stamps of the same file differ when something else wrote it in between.
struct FileStamp {
    bool known = false;         // false: never read nor written (a new file, or a draft of an older program)
    unsigned long long size = 0;
    long long mtime = 0;        // the file system's time, in its own units
    unsigned long long hash = 0; // FNV-1a of the bytes
};
FileStamp StampOfBytes(const std::string& bytes, long long mtime);
// The file as it is on disk now; unknown when it cannot be read (gone, unreadable).
FileStamp ReadFileStamp(const std::string& path);
// Whether the file still holds what `before` recorded: the same bytes (a touch alone changes nothing).
bool SameContent(const FileStamp& before, const FileStamp& now);

// The editor's text -> the bytes to write. False when the format is CP932 and the bytes would not read back as the
// same text (a character CP932 lacks, or one its encoder writes as a look-alike).
bool EncodeManuscript(const std::string& text, const FileFormat& format, std::string& bytes);

struct OpenedManuscript {
    bool ok = false;
    std::string text;
    FileFormat format;
    std::string error;  // why it was not opened, for the user
    std::string notice; // something to know about how it was read (CP932)
    FileStamp stamp{};  // the file as read
};

OpenedManuscript OpenManuscript(const std::string& path);

struct SaveOutcome {
    bool ok = false;
    bool needsUtf8 = false; // CP932 cannot hold the text: ask before saving the file as UTF-8
    std::string error;      // why it was not saved, for the user
    std::vector<Unencodable> unencodable{}; // with needsUtf8: which characters, and where
    FileStamp stamp{};      // the file as written
};

// Replaces the file atomically (a complete new file beside it, then a rename) with the permissions it had; the file
// a symbolic link points to is the one replaced. A read-only file is left alone and reported.
SaveOutcome SaveManuscript(const std::string& path, const std::string& text, const FileFormat& format);

// A whole file written the same way, for the advice (UTF-8, as it is).
SaveOutcome SaveTextFile(const std::string& path, const std::string& bytes);

// The same for our settings (imgui.ini): owner-only whatever the file it replaces allowed, and not forced onto the
// disk (it is written from the frame loop).
SaveOutcome SaveSettingsFile(const std::string& path, const std::string& bytes);

// The reason for an errno, in the words the screen shows.
std::string FileErrorReason(int err);
