/*
 * Loads a dictionary from disk by reading the top file and handing its text to LoadDictionary,
 * along with the same reader, so imports meet the same checks and size limit.
 */
#include "text/lint/dictionary_file.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

static const size_t kMaxDictionaryBytes = 1u << 20; // far beyond any team's dictionary; /dev/zero is not one

bool ReadDictionaryFile(const std::string& path, std::string* text, std::string* error)
{
    std::error_code ec;
    fs::path file = fs::u8path(path);
    if (!fs::is_regular_file(file, ec)) { // a folder, a device or a pipe would never end
        *error = fs::exists(file, ec) ? "ファイルではありません" : "ありません";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // One byte over the limit, so a file of exactly 1 MiB passes and a longer one shows itself
    // without being read whole.
    text->assign(kMaxDictionaryBytes + 1, '\0');
    in.read(&(*text)[0], static_cast<std::streamsize>(text->size()));
    text->resize(static_cast<size_t>(in.gcount()));
    // A short read sets eof, so an empty file passes; a failed open leaves no bytes and no eof.
    if (in.bad() || (!in.eof() && text->empty())) {
        *error = "読み込めません";
        return false;
    }
    if (text->size() > kMaxDictionaryBytes) {
        *error = "1 MiB を超えています";
        return false;
    }
    return true;
}

bool LoadDictionaryFile(const std::string& path, Dictionary* dictionary, std::string* error)
{
    std::string text, why;
    if (!ReadDictionaryFile(path, &text, &why)) {
        *error = path + ": " + why;
        // The reader's reason names no file, so the path goes in front here.
        return false;
    }
    return LoadDictionary(text, path, ReadDictionaryFile, dictionary, error);
}
