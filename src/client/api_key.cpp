#include "api_key.h"

#include "app_dirs.h"
#include "private_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

static const char kTrimSet[] = " \t\n\r";
static const size_t kMaxKeyLine = 4096;

// What stands at the key file's place instead of a readable file, found without opening it (a FIFO would wait).
static std::string WhyUnreadable(const std::string& path, int err)
{
    std::error_code ec;
    fs::file_status status = fs::status(fs::u8path(path), ec);
    std::string name = fs::u8path(path).filename().u8string();
    if (!ec) {
        switch (status.type()) {
        case fs::file_type::directory: return name + " の場所にフォルダーがあります（キーのファイルではありません）";
        case fs::file_type::fifo: return name + " の場所に名前付きパイプ（FIFO）があります（キーのファイルではありません）";
        case fs::file_type::character:
        case fs::file_type::block: return name + " の場所にデバイスがあります（キーのファイルではありません）";
        case fs::file_type::socket: return name + " の場所にソケットがあります（キーのファイルではありません）";
        default: break;
        }
    }
    if (err == EACCES || err == EPERM)
        return name + " を読めません（読み取りが許可されていません）";
    return name + " を読めません（" + std::string(std::strerror(err)) + "）";
}

StoredKey ReadApiKey()
{
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    std::string path = KeyFilePath(), line;
    // Room for a byte-order mark before and a CR LF after a longest line.
    if (int err = ReadRegularFile(path, kMaxKeyLine + 5, line))
        return {"", err == ENOENT || err == ENOTDIR ? "" : WhyUnreadable(path, err)};
    if (line.compare(0, 3, kByteOrderMark) == 0)
        line.erase(0, 3);
    line.resize(std::min(line.find('\n'), line.size()));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kMaxKeyLine)
        return {kOversizedKey, fs::u8path(path).filename().u8string() + " のキーが長すぎます（4 KiB を超えています）"};
    size_t first = line.find_first_not_of(kTrimSet);
    if (first == std::string::npos)
        return {"", ""};
    size_t last = line.find_last_not_of(kTrimSet);
    return {line.substr(first, last - first + 1), ""};
}

std::string GetApiKey()
{
    return ReadApiKey().key;
}

static SaveKeyResult Failure(const std::string& reason)
{
    return {false, "APIキーを保存できませんでした (" + reason + ")"};
}

static SaveKeyResult Failure(int err)
{
    std::string reason;
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: reason = "書き込みが許可されていません"; break;
    case ENOSPC: reason = "ディスクに空きがありません"; break;
    default: reason = std::strerror(err); break;
    }
    return Failure(reason);
}

// A save that was killed halfway leaves its temporary file, which holds a key: ours are api_key.txt.*.tmp.
static void RemoveStaleTemporaries(const fs::path& keyFile)
{
    std::error_code ec;
    std::string prefix = keyFile.filename().u8string() + ".";
    for (fs::directory_iterator it(keyFile.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().u8string();
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0 && it->is_regular_file(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

SaveKeyResult SaveApiKey(const std::string& key)
{
    std::string keyFile = KeyFilePath();
    fs::path keyPath = fs::u8path(keyFile);
    if (!MakePrivateDirs(keyPath.parent_path().u8string()))
        return Failure(errno);
    // A key file the user made read-only stays as it is, even where the directory would let us replace it.
    if (int err = CheckWritable(keyFile))
        return Failure(err);
    RemoveStaleTemporaries(keyPath);

    // Write a complete new file beside the old one, then swap it in: a failed write never costs the old key.
    std::error_code ec;
    std::random_device random;
    std::string temp = keyFile + "." + std::to_string(random()) + ".tmp";
    std::FILE* file = CreatePrivateFile(temp);
    if (!file)
        return Failure(errno);
    bool written = std::fwrite(key.data(), 1, key.size(), file) == key.size() && std::fflush(file) == 0 &&
                   SyncFile(file);
    int err = errno;
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        fs::remove(fs::u8path(temp), ec);
        return Failure(err ? err : EIO);
    }
    fs::rename(fs::u8path(temp), keyPath, ec);
    if (ec) {
        std::string reason = ec.message();
        fs::remove(fs::u8path(temp), ec);
        return Failure(reason);
    }
    return {true, ""};
}
