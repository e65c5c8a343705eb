/*
 * Exercises the key file api_key.txt in the working directory through its read, save and diagnose
 * calls. Each test makes its own ScopedWorkDir first, so the relative file name resolves there.
 * Reading trims the first line, while saving keeps the bytes as given.
 */
#include "client/api_key.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(GetApiKey, ReadsTheTrimmedFirstLine)
{
    struct Case {
        const char* file;
        const char* key;
    } cases[] = {
        {"", ""},
        {" \t\r\n \n\t", ""},
        {"\nsecond-line-key", ""},
        {"  AIza key\t\r\nsecond", "AIza key"},
        {"\xEF\xBB\xBF" "AIzaKey\r\n", "AIzaKey"},                  // Notepad's byte-order mark goes
        {"\xEF\xBB\xBF", ""},
        {"AIza\xEF\xBB\xBF" "Key", "AIza\xEF\xBB\xBF" "Key"},      // only at the start
        {"\xE3\x80\x80" "AIzaKey", "\xE3\x80\x80" "AIzaKey"},     // so does a full-width space
        {"AIzaKey", "AIzaKey"},
        {"AIzaKey\nignored\nlines", "AIzaKey"},
    };
    ScopedWorkDir dir;
    for (const Case& c : cases) {
        // Every case overwrites the same file, so a key remembered from an earlier read would fail
        // the next case.
        WriteFile("api_key.txt", c.file);
        EXPECT_EQ(GetApiKey(), c.key) << "file: " << c.file;
    }
}

TEST(GetApiKey, MissingFileIsAnEmptyKeyAndStaysMissing)
{
    ScopedWorkDir dir;
    ScopedEnv home("BREVITA_HOME", dir.path.c_str());
    EXPECT_EQ(GetApiKey(), "");
    EXPECT_FALSE(fs::exists("api_key.txt"));
}

TEST(SaveApiKey, StoresExactlyTheBytes)
{
    ScopedWorkDir dir;
    WriteFile("api_key.txt", "old-key");
    // The empty key comes last: it must replace the longer one with an empty file, not leave old
    // bytes behind.
    for (std::string key : {"AIzaSyD-abc_123", "  spaced key\t", ""}) {
        SaveKeyResult result = SaveApiKey(key);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadFile("api_key.txt"), key);
        EXPECT_TRUE(OnlyFileLeft("api_key.txt"));
    }
    // The loop ended on an empty key, so the padded one is saved again to show that trimming
    // happens on reading.
    SaveApiKey("  spaced key\t");
    EXPECT_EQ(GetApiKey(), "spaced key");
}

// Something other than a key file at its place is named, never read as "no key"; a missing file is simply no key.
TEST(ReadApiKey, SaysWhatStandsInTheKeyFilesPlace)
{
    ScopedWorkDir dir;
    EXPECT_EQ(ReadApiKey().problem, "");
    // 5000 bytes is past the 4096 of 4 KiB.
    WriteFile("api_key.txt", std::string(5000, 'k'));
    StoredKey stored = ReadApiKey();
    EXPECT_EQ(stored.key, kOversizedKey);
    EXPECT_EQ(stored.problem, "api_key.txt のキーが長すぎます（4 KiB を超えています）");
    // The file has to go first, since a directory cannot be created over it.
    fs::remove("api_key.txt");
    fs::create_directory("api_key.txt");
    stored = ReadApiKey();
    EXPECT_EQ(stored.key, "");
    EXPECT_EQ(stored.problem, "api_key.txt の場所にフォルダーがあります（キーのファイルではありません）");
}
