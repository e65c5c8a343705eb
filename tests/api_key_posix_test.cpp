// Key-file permissions and failures that need POSIX: file modes, another user, a file-size limit.
#include "client/api_key.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

static mode_t ModeOf(const char* path)
{
    struct stat st {};
    stat(path, &st);
    return st.st_mode & 0777;
}

TEST(SaveApiKey, TheFileIsTheOwnersOnly)
{
    ScopedWorkDir dir;
    WriteFile("api_key.txt", "old-key");
    chmod("api_key.txt", 0644);
    EXPECT_TRUE(SaveApiKey("AIzaSyD-abc_123").ok);
    EXPECT_EQ(ModeOf("api_key.txt"), 0600u);
}

// Runs SaveApiKey in a child process, after `prepare` (which may drop privileges or limit the file size).
static SaveKeyResult SaveInChild(const std::string& key, const std::function<void()>& prepare)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        prepare();
        SaveKeyResult result = SaveApiKey(key);
        std::string message = (result.ok ? "1" : "0") + result.error;
        (void)!write(out[1], message.data(), message.size());
        _exit(0);
    }
    close(out[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    if (message.empty())
        return {false, "child died"};
    return {message[0] == '1', message.substr(1)};
}

// Root may write read-only files, so the permission cases run as an ordinary user.
static void BecomeNobody()
{
    if (geteuid() != 0)
        return;
    struct passwd* nobody = getpwnam("nobody");
    if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        _exit(3);
}

static void GiveToNobody(const char* path)
{
    if (geteuid() != 0)
        return;
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(path, nobody->pw_uid, nobody->pw_gid), 0);
}

TEST(SaveApiKey, ReadOnlyFileIsLeftAloneAndTheFailureReported)
{
    ScopedWorkDir dir;
    chmod(".", 0777); // the directory would allow replacing the file: only the file's own mode forbids it
    WriteFile("api_key.txt", "stored-key");
    GiveToNobody("api_key.txt");
    chmod("api_key.txt", 0444);
    SaveKeyResult result = SaveInChild("new-key", BecomeNobody);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("APIキーを保存できませんでした"), std::string::npos) << result.error;
    EXPECT_EQ(ReadFile("api_key.txt"), "stored-key");
    EXPECT_TRUE(OnlyFileLeft("api_key.txt"));
}

TEST(SaveApiKey, UnwritableDirectoryIsReported)
{
    ScopedWorkDir dir;
    ScopedEnv home("BREVITA_HOME", dir.path.c_str());
    chmod(".", 0555);
    SaveKeyResult result = SaveInChild("new-key", BecomeNobody);
    chmod(".", 0700);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists("api_key.txt"));
}

TEST(SaveApiKey, FailedWriteKeepsTheOldKey)
{
    ScopedWorkDir dir;
    WriteFile("api_key.txt", "stored-key");
    SaveKeyResult result = SaveInChild(std::string(100000, 'k'), [] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {10, 10}; // the disk "fills up" after ten bytes
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ReadFile("api_key.txt"), "stored-key");
    EXPECT_TRUE(OnlyFileLeft("api_key.txt"));
}

// A FIFO (read without waiting for a writer) and a device at the key file's place say what they are.
TEST(ReadApiKey, NamesAFifoAndADevice)
{
    ScopedWorkDir dir;
    struct Case {
        std::function<void()> make;
        const char* problem;
    } cases[] = {
        {[] { ASSERT_EQ(mkfifo("api_key.txt", 0600), 0); },
         "api_key.txt の場所に名前付きパイプ（FIFO）があります（キーのファイルではありません）"},
        {[] { fs::create_symlink("/dev/null", "api_key.txt"); },
         "api_key.txt の場所にデバイスがあります（キーのファイルではありません）"},
    };
    for (const Case& c : cases) {
        fs::remove("api_key.txt");
        c.make();
        StoredKey stored = ReadApiKey();
        EXPECT_EQ(stored.key, "");
        EXPECT_EQ(stored.problem, c.problem);
    }
}
