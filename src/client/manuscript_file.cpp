/*
 * Turns file bytes into LF-only UTF-8 text plus a FileFormat, and turns text back into bytes with
 * that same FileFormat. Opening reads the file, rejects NUL bytes, tries UTF-8 and then CP932, and
 * folds line breaks last; saving restores line breaks first, then encodes, then replaces the file
 * by a rename. A caller has to keep the format from opening and hand it back on saving, or the
 * byte-order mark, the CR LFs and the CP932 code choices are lost. Stamps are computed from the
 * bytes in memory, so a later ReadFileStamp can show whether the contents on disk have changed.
 */
#include "manuscript_file.h"

#include "encoding.h"
#include "private_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

static const char kBom[] = "\xEF\xBB\xBF";

static const char kNotText[] = "ファイルを開けませんでした: テキストファイルではありません。";
static const char kUnknownEncoding[] =
    "ファイルを開けませんでした: UTF-8 でも Shift_JIS (CP932) でもない文字が含まれています。";
static const char kTooLarge[] = "ファイルを開けませんでした: 大きすぎます (64 MiB まで)。";
static const char kCp932Notice[] = "Shift_JIS (CP932) のファイルとして開きました。保存も Shift_JIS で行います。";

// The length of the valid UTF-8 sequence at `i`, or 0 for none there. Strict: no overlong forms, no surrogates,
// nothing past U+10FFFF.
static size_t Utf8SequenceAt(const unsigned char* p, size_t n, size_t i)
{
    // The second byte carries the strictness. After E0 it starts at A0 and after F0 at 90, which
    // shuts out overlong forms; after ED it ends at 9F, so ED A0 80 (the surrogate U+D800) fails;
    // after F4 it ends at 8F, the last below U+110000.
    unsigned char c = p[i];
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 upwards
        // cannot start a character.
        return 0;
    }
    // The length test comes first and guards the read of the second byte, so a character cut off
    // at the end of the data gives 0.
    if (i + length > n || p[i + 1] < low || p[i + 1] > high)
        return 0;
    for (size_t k = 2; k < length; k++)
        if (p[i + k] < 0x80 || p[i + k] > 0xBF)
            return 0;
    return length;
}

// Starts at `from` so that a byte-order mark can be skipped. No bytes at all count as valid.
static bool IsValidUtf8(const std::string& s, size_t from)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = from, length; i < s.size(); i += length)
        if ((length = Utf8SequenceAt(p, s.size(), i)) == 0)
            return false;
    return true;
}

// After a bad byte the scan moves on by one byte only, so a cut character can give several marks:
// E3 81 followed by "A" becomes two U+FFFD and "A". The result can be longer than the input, as
// each bad byte turns into three.
std::string RepairUtf8(const std::string& bytes, bool* repaired)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    bool any = false;
    for (size_t i = 0; i < bytes.size();) {
        size_t length = Utf8SequenceAt(p, bytes.size(), i);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // one U+FFFD for each byte that starts nothing valid
            any = true;
            i++;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    if (repaired)
        *repaired = any;
    return out;
}

bool IsValidUtf8(const std::string& bytes)
{
    return IsValidUtf8(bytes, 0);
}

// The bytes between the two ranges, A1 to DF, are single-byte half-width katakana. The second byte
// of a pair can look like ASCII or like a lead byte, so text has to be walked from its start to
// find the pairs.
static bool IsCp932Lead(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

// Lead byte first: 87 followed by 54 gives 0x8754. The caller makes sure that i + 1 is still
// inside the string.
static unsigned Cp932CodeAt(const std::string& bytes, size_t i)
{
    return static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
}

// Where `bytes` spell a character with another of its codes than `standard` (the same text as the encoder writes
// it). Every duplicate is two bytes either way, so both walk in step.
static std::map<unsigned, std::vector<unsigned>> Cp932CodesUsed(const std::string& bytes, const std::string& standard)
{
    std::map<unsigned, std::vector<unsigned>> codes;
    // Equal bytes leave nothing to remember, and with different lengths the two could not be
    // compared position by position; both give an empty map.
    if (bytes == standard || bytes.size() != standard.size())
        return codes;
    // One pass would miss the uses before the first deviation. If the encoder writes X where the
    // file has X and later Y, the first pass notes X at the second use, and the second pass
    // records both uses as {X, Y}.
    for (int pass = 0; pass < 2; pass++) { // first which codes were written otherwise, then each of their uses
        for (size_t i = 0; i + 1 < bytes.size(); i += IsCp932Lead(bytes[i]) ? 2 : 1) {
            if (!IsCp932Lead(bytes[i]))
                continue;
            unsigned used = Cp932CodeAt(bytes, i), usual = Cp932CodeAt(standard, i);
            auto it = codes.find(usual);
            if (pass == 0 && used != usual)
                codes[usual];
            else if (pass == 1 && it != codes.end())
                it->second.push_back(used);
        }
    }
    // Each entry has at least the use that created it, so used[0] exists. {Y, Y, Y} shrinks to
    // {Y}, which saving repeats for every use; {X, Y} keeps its order.
    for (auto& code : codes) {
        std::vector<unsigned>& used = code.second;
        if (std::all_of(used.begin(), used.end(), [&](unsigned c) { return c == used[0]; }))
            used.resize(1);
    }
    return codes;
}

// The file's own codes back in place of the encoder's: the n-th use of a code takes the file's n-th, and uses beyond
// the file's take its last.
static void UseCp932Codes(std::string& bytes, const std::map<unsigned, std::vector<unsigned>>& codes)
{
    if (codes.empty())
        return;
    // Counts the uses of each encoder code so far, starting at 0.
    std::map<unsigned, size_t> seen;
    for (size_t i = 0; i + 1 < bytes.size(); i += IsCp932Lead(bytes[i]) ? 2 : 1) {
        auto it = IsCp932Lead(bytes[i]) ? codes.find(Cp932CodeAt(bytes, i)) : codes.end();
        if (it == codes.end())
            continue;
        const std::vector<unsigned>& used = it->second;
        // With {X, Y} the third use takes index min(2, 1) = 1, so Y again. The list must not be
        // empty, or size() - 1 would wrap round; Cp932CodesUsed never stores an empty one.
        unsigned code = used[std::min(seen[it->first]++, used.size() - 1)];
        // The loop's step looks at bytes[i] after this write. It still moves by two, because every
        // stored code was taken from a position with a lead byte.
        bytes[i] = static_cast<char>(code >> 8);
        bytes[i + 1] = static_cast<char>(code & 0xFF);
    }
}

// CR LF -> LF only when every line break is CR LF: a file that mixes them keeps its bytes as they are.
static bool AllBreaksAreCrlf(const std::string& text)
{
    // Stays false for text without any LF, so a one-line file is not marked as CR LF.
    bool any = false;
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
        if (i == 0 || text[i - 1] != '\r')
            return false;
        any = true;
    }
    return any;
}

static std::string CrlfToLf(const std::string& text)
{
    // Drops a CR only directly before an LF. A lone CR stays: "a\r\r\n" becomes "a\r\n" here, and
    // LfToCrlf makes "a\r\r\n" of it again.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

static std::string LfToCrlf(const std::string& text)
{
    // Adds a CR before every LF without looking for one already there, which is what makes it the
    // exact reverse of CrlfToLf. The extra room reserved is an estimate of one break per 32 bytes.
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string WithFileLineBreaks(const std::string& text, const FileFormat& format)
{
    return format.crlf ? LfToCrlf(text) : text;
}

bool DecodeManuscript(const std::string& bytes, std::string& text, FileFormat& format, std::string& error)
{
    // Cleared first, so nothing of a previously opened file's format carries over.
    format = FileFormat();
    // Needed as a test of its own, because NUL is valid UTF-8 and would pass the check below.
    if (bytes.find('\0') != std::string::npos) {
        error = kNotText;
        return false;
    }
    format.bom = bytes.compare(0, 3, kBom) == 0;
    // UTF-8 goes first because its rules are strict, while bytes that are valid UTF-8 may also
    // decode as CP932. Plain ASCII therefore counts as UTF-8.
    if (IsValidUtf8(bytes, format.bom ? 3 : 0)) {
        text = bytes.substr(format.bom ? 3 : 0);
    } else if (!format.bom && DecodeCp932(bytes, text)) {
        // Reached only without a byte-order mark: a file that has the mark but is not valid UTF-8
        // is refused, not tried as CP932. Encoding the text again shows where the file's codes
        // differ from the encoder's choice.
        format.encoding = TextEncoding::Cp932;
        std::string standard;
        if (EncodeCp932(text, standard))
            format.cp932Codes = Cp932CodesUsed(bytes, standard);
    } else {
        error = kUnknownEncoding;
        return false;
    }
    // Done on the decoded text, so both encodings share the same line break handling.
    format.crlf = AllBreaksAreCrlf(text);
    if (format.crlf)
        text = CrlfToLf(text);
    return true;
}

bool EncodeManuscript(const std::string& text, const FileFormat& format, std::string& bytes)
{
    // Line breaks are put back before encoding, so the read-back check below covers them as well.
    std::string lines = format.crlf ? LfToCrlf(text) : text;
    if (format.encoding == TextEncoding::Cp932) {
        if (!EncodeCp932(lines, bytes))
            return false;
        // Done before the read-back, so the file's own codes are checked too and not just the
        // encoder's.
        UseCp932Codes(bytes, format.cp932Codes);
        // The encoder writes some characters as look-alikes (¥ as a backslash, 〜 as ～) and drops others: only bytes that
        // read back as the very text are written.
        std::string back;
        return DecodeCp932(bytes, back) && back == lines;
    }
    bytes = format.bom ? kBom + lines : lines;
    return true;
}

std::vector<Unencodable> UnencodableCharacters(const std::string& text, const FileFormat& format)
{
    std::vector<Unencodable> list;
    if (format.encoding != TextEncoding::Cp932)
        return list;
    std::map<std::string, bool> holds; // each distinct character tried once
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    int line = 1, column = 1;
    for (size_t i = 0, length; i < text.size(); i += length) {
        // A byte that starts nothing valid counts as one character; a length of 0 would keep the
        // loop in place forever.
        length = std::max<size_t>(1, Utf8SequenceAt(p, text.size(), i));
        if (text[i] == '\n') {
            line++;
            column = 1;
            continue;
        }
        std::string character = text.substr(i, length);
        auto known = holds.find(character);
        if (known == holds.end()) {
            std::string bytes, back;
            // The same round trip EncodeManuscript demands of the whole text, applied to one
            // character.
            bool ok = EncodeCp932(character, bytes) && DecodeCp932(bytes, back) && back == character;
            known = holds.emplace(character, ok).first;
        }
        // Every occurrence is listed, although each distinct character is tried only once.
        if (!known->second)
            list.push_back({i, line, column, character});
        column++;
    }
    return list;
}

std::string DescribeUnencodable(const std::vector<Unencodable>& list, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < list.size() && i < limit; i++) {
        const Unencodable& u = list[i];
        // A character with no glyph of its own (a tag character, a control) is named by its code point.
        unsigned char lead = static_cast<unsigned char>(u.character[0]);
        // The two prefixes cover U+E0000 to U+E007F, the tag characters.
        bool invisible = lead < 0x20 || u.character.compare(0, 3, "\xF3\xA0\x80") == 0 ||
                         u.character.compare(0, 3, "\xF3\xA0\x81") == 0;
        std::string name = u.character;
        if (invisible) {
            // A control character is its own code point. For four bytes the lead gives three bits
            // and each later byte six: F3 A0 81 81 becomes U+E0041.
            char32_t c = lead < 0x80 ? lead : 0;
            if (lead >= 0xF0)
                for (size_t k = 0; k < u.character.size(); k++)
                    c = k == 0 ? (lead & 0x07) : (c << 6 | (static_cast<unsigned char>(u.character[k]) & 0x3F));
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            name = code;
        }
        out += (i ? "、" : "") + name + " (" + std::to_string(u.line) + " 行 " + std::to_string(u.column) +
               " 文字目)";
    }
    // Ten entries with a limit of 8 end in " ほか 2 か所".
    if (list.size() > limit)
        out += " ほか " + std::to_string(list.size() - limit) + " か所";
    return out;
}

// Multiplication wraps at 64 bits, as unsigned arithmetic does. The loop variable is unsigned so
// that bytes from 0x80 up are not sign-extended before the XOR.
static unsigned long long Fnv1a(const std::string& bytes)
{
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

FileStamp StampOfBytes(const std::string& bytes, long long mtime)
{
    return {true, bytes.size(), mtime, Fnv1a(bytes)};
}

// 0 means the time could not be read. SameContent does not look at the time, so this does not make
// a file seem changed.
static long long ModificationTime(const std::string& path)
{
    std::error_code ec;
    auto time = fs::last_write_time(fs::u8path(path), ec);
    return ec ? 0 : static_cast<long long>(time.time_since_epoch().count());
}

FileStamp ReadFileStamp(const std::string& path)
{
    std::string bytes;
    if (ReadRegularFile(path, kMaxManuscriptBytes + 1, bytes) != 0)
        return {};
    return StampOfBytes(bytes, ModificationTime(path));
}

// Two unknown stamps are equal: a file that could not be read before and cannot be read now counts
// as unchanged.
bool SameContent(const FileStamp& before, const FileStamp& now)
{
    return before.known == now.known && before.size == now.size && before.hash == now.hash;
}

std::string FileErrorReason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return "書き込みが許可されていません";
    case ENOSPC: return "ディスクに空きがありません";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case EISDIR: return "フォルダです";
    case EINVAL: return "通常のファイルではありません";
    default: return std::strerror(err);
    }
}

OpenedManuscript OpenManuscript(const std::string& path)
{
    OpenedManuscript opened;
    std::string bytes;
    // Asks for one byte more than allowed, so a file of exactly 64 MiB opens while a larger one
    // can be recognised below.
    if (int err = ReadRegularFile(path, kMaxManuscriptBytes + 1, bytes)) {
        opened.error = "ファイルを開けませんでした (" + FileErrorReason(err) + ")";
        return opened;
    }
    if (bytes.size() > kMaxManuscriptBytes) {
        opened.error = kTooLarge;
        return opened;
    }
    opened.ok = DecodeManuscript(bytes, opened.text, opened.format, opened.error);
    // Taken from the bytes just decoded, not from a second read, so the hash belongs to the text
    // the editor gets. It is filled in even when decoding failed.
    opened.stamp = StampOfBytes(bytes, ModificationTime(path));
    if (opened.ok && opened.format.encoding == TextEncoding::Cp932)
        opened.notice = kCp932Notice;
    return opened;
}

static SaveOutcome SaveFailure(int err)
{
    return {false, false, "保存できませんでした (" + FileErrorReason(err) + ")。原稿は画面に残っています。"};
}

// A new file beside the target, then a rename: a reader sees the old file or the new one, never half of it. A
// manuscript takes the permissions of the file it replaces and is forced onto the disk first; settings stay
// owner-only and are not waited for (the frame loop writes them, and losing them loses only window places).
enum class Kind { Manuscript, Settings };
static SaveOutcome ReplaceFile(const std::string& path, const std::string& bytes, Kind kind)
{
    // Replace what a link points to, not the link.
    std::error_code ec;
    fs::path target = fs::u8path(path);
    // A link whose target is gone cannot be resolved, and the save is refused instead of replacing
    // the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (ec)
            return SaveFailure(ENOENT);
        target = resolved;
    }
    std::string targetPath = target.u8string();
    // Asked beforehand because a rename needs rights on the folder, not on the file, on POSIX
    // systems and could replace a read-only file.
    if (int err = CheckWritable(targetPath))
        return SaveFailure(err);

    std::random_device random;
    // In the target's own folder, since a rename cannot cross file systems. The random number
    // keeps two saves from meeting in one temporary file.
    std::string temp = targetPath + "." + std::to_string(random()) + ".tmp";
    std::FILE* file = CreatePrivateFile(temp);
    if (!file)
        return SaveFailure(errno);
    // The order matters: the C library's buffer has to be flushed before the sync can put those
    // bytes on the disk. The first step that fails skips the rest, and settings stop after the
    // flush.
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                   (kind == Kind::Settings || (MatchPermissions(file, targetPath) && SyncFile(file)));
    // Saved before fclose, which may change errno.
    int err = errno;
    // fclose stands first so that the file is closed even after a failed write. An error it
    // reports also counts, since a late write error can show up only here.
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        fs::remove(fs::u8path(temp), ec);
        return SaveFailure(err ? err : EIO);
    }
    fs::rename(fs::u8path(temp), target, ec);
    if (ec) {
        // Copied out first, because the removal below reuses ec.
        int renameErr = ec.value();
        fs::remove(fs::u8path(temp), ec);
        return SaveFailure(renameErr);
    }
    SaveOutcome saved{true, false, ""};
    // The time is read after the rename, from the file now in place, so the stamp fits what a
    // later ReadFileStamp finds.
    saved.stamp = StampOfBytes(bytes, ModificationTime(targetPath));
    return saved;
}

SaveOutcome SaveTextFile(const std::string& path, const std::string& bytes)
{
    return ReplaceFile(path, bytes, Kind::Manuscript);
}

SaveOutcome SaveSettingsFile(const std::string& path, const std::string& bytes)
{
    return ReplaceFile(path, bytes, Kind::Settings);
}

SaveOutcome SaveManuscript(const std::string& path, const std::string& text, const FileFormat& format)
{
    std::string bytes;
    // Encoding comes before any disk access, so a refused text leaves the existing file untouched.
    // The refusal has no error text: needsUtf8 and the list of characters tell the caller what to
    // ask.
    if (!EncodeManuscript(text, format, bytes)) {
        SaveOutcome refused{false, true, ""};
        refused.unencodable = UnencodableCharacters(text, format);
        return refused;
    }
    return SaveTextFile(path, bytes);
}
