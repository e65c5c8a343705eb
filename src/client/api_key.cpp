#include "api_key.h"

#include "private_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

static const char kKeyFile[] = "api_key.txt";
static const char kTrimSet[] = " \t\n\r";

std::string GetApiKey()
{
    std::string line;
    std::ifstream in(kKeyFile); // text mode: a CR LF pair ends the line on every platform after the trim
    if (in)
        std::getline(in, line);
    size_t first = line.find_first_not_of(kTrimSet);
    if (first == std::string::npos)
        return "";
    size_t last = line.find_last_not_of(kTrimSet);
    return line.substr(first, last - first + 1);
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

SaveKeyResult SaveApiKey(const std::string& key)
{
    // A key file the user made read-only stays as it is, even where the directory would let us replace it.
    std::error_code ec;
    if (fs::exists(kKeyFile, ec)) {
        std::FILE* probe = std::fopen(kKeyFile, "r+");
        if (!probe)
            return Failure(errno);
        std::fclose(probe);
    }

    // Write a complete new file beside the old one, then swap it in: a failed write never costs the old key.
    std::random_device random;
    std::string temp = std::string(kKeyFile) + "." + std::to_string(random()) + ".tmp";
    std::FILE* file = CreatePrivateFile(temp);
    if (!file)
        return Failure(errno);
    bool written = std::fwrite(key.data(), 1, key.size(), file) == key.size() && std::fflush(file) == 0 &&
                   SyncFile(file);
    int err = errno;
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        fs::remove(temp, ec);
        return Failure(err ? err : EIO);
    }
    fs::rename(temp, kKeyFile, ec);
    if (ec) {
        std::string reason = ec.message();
        fs::remove(temp, ec);
        return Failure(reason);
    }
    return {true, ""};
}
