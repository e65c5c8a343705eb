#include "manuscript_file.h"

#include "encoding.h"
#include "private_file.h"

#include <cerrno>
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

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
static bool IsValidUtf8(const std::string& s, size_t from)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = from; i < n;) {
        unsigned char c = p[i];
        size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c < 0x80) {
            i++;
            continue;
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
            return false;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; k++)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

// CR LF -> LF only when every line break is CR LF: a file that mixes them keeps its bytes as they are.
static bool AllBreaksAreCrlf(const std::string& text)
{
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
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

static std::string LfToCrlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool DecodeManuscript(const std::string& bytes, std::string& text, FileFormat& format, std::string& error)
{
    format = FileFormat();
    if (bytes.find('\0') != std::string::npos) {
        error = kNotText;
        return false;
    }
    format.bom = bytes.compare(0, 3, kBom) == 0;
    if (IsValidUtf8(bytes, format.bom ? 3 : 0)) {
        text = bytes.substr(format.bom ? 3 : 0);
    } else if (!format.bom && DecodeCp932(bytes, text)) {
        format.encoding = TextEncoding::Cp932;
    } else {
        error = kUnknownEncoding;
        return false;
    }
    format.crlf = AllBreaksAreCrlf(text);
    if (format.crlf)
        text = CrlfToLf(text);
    return true;
}

bool EncodeManuscript(const std::string& text, const FileFormat& format, std::string& bytes)
{
    std::string lines = format.crlf ? LfToCrlf(text) : text;
    if (format.encoding == TextEncoding::Cp932)
        return EncodeCp932(lines, bytes);
    bytes = format.bom ? kBom + lines : lines;
    return true;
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
    if (int err = ReadRegularFile(path, kMaxManuscriptBytes + 1, bytes)) {
        opened.error = "ファイルを開けませんでした (" + FileErrorReason(err) + ")";
        return opened;
    }
    if (bytes.size() > kMaxManuscriptBytes) {
        opened.error = kTooLarge;
        return opened;
    }
    opened.ok = DecodeManuscript(bytes, opened.text, opened.format, opened.error);
    if (opened.ok && opened.format.encoding == TextEncoding::Cp932)
        opened.notice = kCp932Notice;
    return opened;
}

static SaveOutcome SaveFailure(int err)
{
    return {false, false, "保存できませんでした (" + FileErrorReason(err) + ")。原稿は画面に残っています。"};
}

SaveOutcome SaveTextFile(const std::string& path, const std::string& bytes)
{
    // Replace what a link points to, not the link.
    std::error_code ec;
    fs::path target = fs::u8path(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (ec)
            return SaveFailure(ENOENT);
        target = resolved;
    }
    std::string targetPath = target.u8string();
    if (int err = CheckWritable(targetPath))
        return SaveFailure(err);

    std::random_device random;
    std::string temp = targetPath + "." + std::to_string(random()) + ".tmp";
    std::FILE* file = CreatePrivateFile(temp);
    if (!file)
        return SaveFailure(errno);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                   MatchPermissions(file, targetPath) && SyncFile(file);
    int err = errno;
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        fs::remove(fs::u8path(temp), ec);
        return SaveFailure(err ? err : EIO);
    }
    fs::rename(fs::u8path(temp), target, ec);
    if (ec) {
        int renameErr = ec.value();
        fs::remove(fs::u8path(temp), ec);
        return SaveFailure(renameErr);
    }
    return {true, false, ""};
}

SaveOutcome SaveManuscript(const std::string& path, const std::string& text, const FileFormat& format)
{
    std::string bytes;
    if (!EncodeManuscript(text, format, bytes))
        return {false, true, ""};
    return SaveTextFile(path, bytes);
}
