// File cases that need POSIX: modes, FIFOs, links, other processes holding a draft, the XDG variables.
#include "client/api_key.h"
#include "client/app_dirs.h"
#include "client/draft_store.h"
#include "client/manuscript_file.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Checks file handling against the real file system: a test sets up files or environment
// variables, calls the client code, then compares contents, paths and mode bits. Calls that might
// block, need an ordinary user or must come from another process run in a forked child. The child
// passes its verdict back as an exit status, since a failure recorded in its copy of the test
// state would not reach the parent.
static mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    // The mask drops the file type and leaves the permission, set-id and sticky bits. After a
    // failed stat the zeroed struct gives 0, which matches no mode expected here.
    return st.st_mode & 07777;
}

// Runs `body` in a child process that must end within a few seconds: a call that blocks fails the test instead of
// hanging the suite.
static bool FinishesInChild(void (*body)())
{
    pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM ends a blocked child by default, so WIFEXITED is false and the caller gets
        // false.
        alarm(5);
        body();
        // Reached only if the body returns. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FifoInPlaceOfAFile, NeitherTheKeyNorAManuscriptWaitsForIt)
{
    ScopedWorkDir dir;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo("api_key.txt", 0600), 0);
    ASSERT_EQ(mkfifo("article.txt", 0600), 0);
    EXPECT_TRUE(FinishesInChild([] { _exit(GetApiKey().empty() ? 0 : 1); }));
    EXPECT_TRUE(FinishesInChild([] {
        OpenedManuscript opened = OpenManuscript("article.txt");
        _exit(!opened.ok && !opened.error.empty() ? 0 : 1);
    }));
}

TEST(ManuscriptFile, SavingKeepsPermissionsAndFollowsLinks)
{
    ScopedWorkDir dir;
    for (mode_t mode : {0600, 0640, 0664, 0755}) {
        WriteFile("a.txt", "old");
        // Set explicitly because the umask can strip bits at creation: under 022, 0664 would
        // become 0644.
        chmod("a.txt", mode);
        ASSERT_TRUE(SaveManuscript("a.txt", "new", FileFormat()).ok);
        EXPECT_EQ(ReadFile("a.txt"), "new");
        EXPECT_EQ(ModeOf("a.txt"), mode);
    }
    fs::create_directory("real");
    WriteFile("real/target.txt", "old");
    fs::create_symlink("real/target.txt", "link.txt");
    ASSERT_TRUE(SaveManuscript("link.txt", "through the link", FileFormat()).ok);
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(ReadFile("real/target.txt"), "through the link");
    // The target must be alone in its folder, so a temporary file left beside it fails the test.
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

TEST(ManuscriptFile, ReadOnlyTargetIsLeftAloneAndReported)
{
    ScopedWorkDir dir;
    chmod(".", 0777); // the folder would allow a replacement: only the file's own mode forbids it
    WriteFile("a.txt", "stored");
    chmod("a.txt", 0444);
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) { // root may write anything: run as an ordinary user
            struct passwd* nobody = getpwnam("nobody");
            // The group goes first: once the user id is dropped, the process may no longer change
            // its group. Exit code 3 tells a failed setup from a failed check, which gives 1.
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
        }
        SaveOutcome saved = SaveManuscript("a.txt", "new", FileFormat());
        _exit(!saved.ok && saved.error.find("書き込みが許可されていません") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile("a.txt"), "stored");
    EXPECT_TRUE(OnlyFileLeft("a.txt"));
}

TEST(AppDirs, PerUserFoldersFollowTheXdgVariables)
{
    struct Case {
        const char *home, *config, *state;
        AppDirs expected;
    } cases[] = {
        {"/h", nullptr, nullptr, {"/h/.config/brevita", "/h/.local/state/brevita"}},
        {"/h", "/c", "/s", {"/c/brevita", "/s/brevita"}},
        {"/h", "relative", "", {"/h/.config/brevita", "/h/.local/state/brevita"}}, // only absolute paths count
    };
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home), config("XDG_CONFIG_HOME", c.config), state("XDG_STATE_HOME", c.state);
        AppDirs dirs = PerUserDirs();
        EXPECT_EQ(dirs.config, c.expected.config);
        EXPECT_EQ(dirs.state, c.expected.state);
    }
}

TEST(AppDirs, TheKeyGoesToAnOwnerOnlyConfigFolder)
{
    ScopedWorkDir dir;
    std::string home = MakeTempDir();
    // Cleared so that values from the environment running the tests cannot redirect the key away
    // from the temporary home.
    ScopedEnv brevitaHome("BREVITA_HOME", nullptr), homeVar("HOME", home.c_str()),
        config("XDG_CONFIG_HOME", nullptr);
    ASSERT_TRUE(SaveApiKey("AIzaKey").ok);
    EXPECT_EQ(ReadFile(home + "/.config/brevita/api_key.txt"), "AIzaKey");
    EXPECT_EQ(ModeOf(home + "/.config"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.config/brevita"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.config/brevita/api_key.txt"), 0600u);
    EXPECT_EQ(GetApiKey(), "AIzaKey");
    EXPECT_TRUE(OnlyFileLeft(""));
    fs::remove_all(home);
}

// A draft folder that cannot be written (a read-only mount, a folder without write permission) still gives back its
// newest draft, read-only: nothing in it is renamed, locked or rewritten, and the claim says so. With or without the
// lock file a window leaves beside its draft.
TEST(Draft, AReadOnlyFolderStillRestoresTheNewestDraft)
{
    for (bool lockFile : {true, false}) {
        ScopedWorkDir dir;
        struct passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        fs::create_directory("drafts");
        const std::string bytes = SerializeDraft({"読み取り専用の下書き", "", true, {}, {}, {}, false});
        WriteFile("drafts/draft-old.txt", bytes);
        if (lockFile)
            WriteFile("drafts/draft-old.lock", "");
        chmod(".", 0755);
        for (const char* path : {"drafts", "drafts/draft-old.txt", "drafts/draft-old.lock"})
            if (chown(path, nobody->pw_uid, nobody->pw_gid) != 0 && fs::exists(path))
                FAIL() << path;
        chmod("drafts", 0555);
        pid_t pid = fork();
        if (pid == 0) { // root may write anything: an ordinary user
            if ((geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)))
                _exit(3);
            Draft restored;
            DraftClaim claim;
            bool ok = ClaimDraft("drafts", true, restored, &claim) && claim.readOnly &&
                      restored.text == "読み取り専用の下書き" && !WriteDraft(restored).empty();
            FinishDraft();
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lock file: " << lockFile;
        chmod("drafts", 0700);
        EXPECT_EQ(ReadFile("drafts/draft-old.txt"), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator("drafts"), fs::directory_iterator()), lockFile ? 2 : 1);
    }
}

// A draft held by another running process is never taken; of the others, the newest is.
TEST(Draft, StartTakesTheNewestDraftNobodyHolds)
{
    ScopedWorkDir dir;
    int ready[2], quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    pid_t other = fork();
    if (other == 0) { // another window: the newest draft, but held
        Draft ignored;
        ClaimDraft("drafts", false, ignored);
        WriteDraft({"the other window's", "", true, {}, {}});
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(quit[0], &c, 1);
        _exit(0);
    }
    // Two drafts of windows that are gone, the second newer.
    pid_t gone = fork();
    if (gone == 0) {
        Draft ignored;
        ClaimDraft("drafts", false, ignored);
        WriteDraft({"older", "", true, {}, {}});
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    for (fs::directory_entry entry : fs::directory_iterator("drafts"))
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    gone = fork();
    if (gone == 0) {
        Draft ignored;
        ClaimDraft("drafts", false, ignored);
        WriteDraft({"newer\n本文", "/tmp/a.txt", false, {TextEncoding::Cp932, false, true, {}}, {}});
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    Draft restored;
    ASSERT_TRUE(ClaimDraft("drafts", true, restored));
    EXPECT_EQ(restored.text, "newer\n本文");
    EXPECT_EQ(restored.path, "/tmp/a.txt");
    EXPECT_FALSE(restored.modified);
    EXPECT_EQ(restored.format.encoding, TextEncoding::Cp932);
    EXPECT_EQ(WriteDraft({"mine now", "", true, {}, {}}), "");
    FinishDraft();
    EXPECT_EQ(ModeOf("drafts"), 0700u);

    (void)!write(quit[1], "q", 1);
    waitpid(other, nullptr, 0);
    int texts = 0;
    for (fs::directory_entry entry : fs::directory_iterator("drafts")) {
        if (entry.path().extension() == ".txt") {
            texts++;
            EXPECT_EQ(ModeOf(entry.path().string()), 0600u);
            std::string bytes = ReadFile(entry.path().string());
            Draft draft;
            ASSERT_TRUE(ParseDraft(bytes, draft));
            EXPECT_NE(draft.text, "newer\n本文"); // taken over and written: nothing of it is left twice
        }
    }
    EXPECT_EQ(texts, 3);
}
