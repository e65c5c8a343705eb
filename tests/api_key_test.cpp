/*
 * Checks reading and saving the key through api_key.txt in a scratch working directory. Saving
 * must keep every byte; trimming and taking the first line happen on reading.
 */
#include "client/api_key.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(GetApiKey, ReadsTheTrimmedFirstLine)
{
    // The literals below are split after the \x bytes because a hex escape would otherwise swallow
    // the following "A" as another digit.
    struct Case {
        const char* file;
        const char* key;
    } cases[] = {
        {"", ""},
        {" \t\r\n \n\t", ""},
        {"\nsecond-line-key", ""},
        {"  AIza key\t\r\nsecond", "AIza key"},
        {"\xEF\xBB\xBF" "AIzaKey", "\xEF\xBB\xBF" "AIzaKey"},     // a byte-order mark stays
        {"\xE3\x80\x80" "AIzaKey", "\xE3\x80\x80" "AIzaKey"},     // so does a full-width space
        {"AIzaKey", "AIzaKey"},
        {"AIzaKey\nignored\nlines", "AIzaKey"},
    };
    ScopedWorkDir dir;
    for (const Case& c : cases) {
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
    // Each key overwrites the one before, going from 15 bytes to 13 to none, so leftovers of a
    // longer key would show.
    for (std::string key : {"AIzaSyD-abc_123", "  spaced key\t", ""}) {
        SaveKeyResult result = SaveApiKey(key);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(ReadFile("api_key.txt"), key);
        EXPECT_TRUE(OnlyFileLeft("api_key.txt"));
    }
    SaveApiKey("  spaced key\t");
    EXPECT_EQ(GetApiKey(), "spaced key");
}
