// Where the Windows program keeps its files: the user's AppData folders, as Windows names them.
#include "client/api_key.h"
#include "client/app_dirs.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// Checks that settings go under APPDATA and state under LOCALAPPDATA, and that saving and loading
// the key use the first. The second test works in the account's own APPDATA folder, so it removes
// the key file before and after.
TEST(AppDirs, PerUserFoldersAreTheAppDataFolders)
{
    const char* roaming = std::getenv("APPDATA");
    const char* local = std::getenv("LOCALAPPDATA");
    // Stops here because a path cannot be built from a null pointer.
    ASSERT_TRUE(roaming && local);
    AppDirs dirs = PerUserDirs();
    EXPECT_EQ(fs::u8path(dirs.config), fs::path(roaming) / "Brevita");
    EXPECT_EQ(fs::u8path(dirs.state), fs::path(local) / "Brevita");
}

TEST(AppDirs, WithoutOurFilesHereTheKeyGoesToAppData)
{
    ScopedWorkDir dir;
    ScopedEnv home("BREVITA_HOME", nullptr);
    fs::path keyFile = fs::path(std::getenv("APPDATA")) / "Brevita" / "api_key.txt";
    std::error_code ec;
    // With an error code, a failed removal does not throw.
    fs::remove(keyFile, ec);
    EXPECT_EQ(fs::u8path(KeyFilePath()), keyFile);
    ASSERT_TRUE(SaveApiKey("AIzaAppDataKey").ok);
    EXPECT_EQ(ReadFile(keyFile.string()), "AIzaAppDataKey");
    EXPECT_EQ(GetApiKey(), "AIzaAppDataKey");
    EXPECT_TRUE(OnlyFileLeft(""));
    fs::remove(keyFile, ec);
}
