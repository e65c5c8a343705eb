// The screen's file actions on a real Dear ImGui context: the questions a save or an open asks, and what stays put
// when one fails.
#include "client/draft_store.h"
#include "screen/state/screen_state.h"
#include "screen/actions/manuscript_files.h"
#include "screen/panels/manuscript_pane.h"
#include "client/proofreading.h"
#include "shell/ini_file.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

static const std::string kSjis = "\x93\xfa\x96\x7b\x8c\xea\r\n"; // 日本語 CR LF in CP932

class FileActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile("api_key.txt", "AIzaKey"); // keeps the drafts in this folder
        WriteFile("article.txt", kSjis);
        StartFiles("article.txt");
        screen.Frame();
    }
    void TearDown() override { FinishFiles(); }

    void Edit(const std::string& text)
    {
        g_textBuffer = text; // as the editor would leave it
        screen.Frame();
    }

    ScopedWorkDir dir;
    ScreenDriver screen;
};

TEST_F(FileActions, OpeningShowsTheFileAndAnUnchangedSaveWritesTheSameBytes)
{
    EXPECT_EQ(g_textBuffer, "日本語\n");
    EXPECT_EQ(WindowTitle(), "article.txt - Brevita Article Proofreading (Rev2)");
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    EXPECT_EQ(ReadFile("article.txt"), kSjis);
    Edit("日本語\n追記\n");
    EXPECT_EQ(WindowTitle(), "*article.txt - Brevita Article Proofreading (Rev2)");
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    EXPECT_EQ(ReadFile("article.txt"), kSjis + "\x92\xc7\x8b\x4c\r\n");
    EXPECT_EQ(WindowTitle(), "article.txt - Brevita Article Proofreading (Rev2)");
}

TEST_F(FileActions, TextCp932CannotHoldIsSavedAsUtf8OnlyWhenTheUserSaysSo)
{
    Edit("𠮷野家\n");
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("UTF-8 で保存"); }, 2s));
    screen.Click("キャンセル");
    EXPECT_EQ(ReadFile("article.txt"), kSjis);
    EXPECT_EQ(g_textBuffer, "𠮷野家\n");

    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("UTF-8 で保存"); }, 2s));
    screen.Click("UTF-8 で保存");
    EXPECT_EQ(ReadFile("article.txt"), "𠮷野家\r\n"); // its line breaks stay
    EXPECT_EQ(WindowTitle(), "article.txt - Brevita Article Proofreading (Rev2)");
}

// The CP932 question says which characters cannot be kept and where; the file stays as it was until the writer
// chooses UTF-8. Ctrl+C copies the question, as a desktop's message box does.
TEST_F(FileActions, TheCp932QuestionNamesTheCharactersAndTheirPlaces)
{
    Edit("日本語\n¥1,000〜2,000−5℃\n");
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("UTF-8 で保存"); }, 2s));
    EXPECT_NE(screen.Texts().find("保存できない文字: ¥ (2 行 1 文字目)、〜 (2 行 7 文字目)、− (2 行 13 文字目)"),
              std::string::npos)
        << screen.Texts();
    EXPECT_EQ(ReadFile("article.txt"), kSjis);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_NE(std::string(ImGui::GetClipboardText()).find("〜 (2 行 7 文字目)"), std::string::npos);
    screen.Click("UTF-8 で保存");
    EXPECT_EQ(ReadFile("article.txt"), "日本語\r\n¥1,000〜2,000−5℃\r\n");
}

// Text entering the editor takes its line break; the file keeps its own: a CR LF paste into a CR LF file and into
// an LF file saves that file's line breaks only.
TEST_F(FileActions, PastedLineBreaksSaveAsTheFilesOwn)
{
    struct Case {
        std::string file, saved;
    } cases[] = {
        {"一行目\r\n", "一行目\r\n二\r\n三\r\n"},
        {"一行目\n", "一行目\n二\n三\n"},
    };
    for (const Case& c : cases) {
        WriteFile("lines.txt", c.file);
        OpenDroppedFile("lines.txt");
        screen.Frame();
        ASSERT_EQ(WindowTitle(), "lines.txt - Brevita Article Proofreading (Rev2)");
        screen.Click("##source");
        screen.Press(ImGuiKey_End, ImGuiMod_Ctrl);
        ImGui::SetClipboardText("二\r\n三\r\n");
        screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
        screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
        EXPECT_EQ(ReadFile("lines.txt"), c.saved);
    }
}

// Another program (or a second window) wrote the file since this window read it: a save asks, and each answer does
// what it says. Without a change elsewhere nothing is asked.
TEST_F(FileActions, SavingOverAFileChangedElsewhereAsks)
{
    const std::string theirs = "\x91\xbc\x82\xcc\x91\x8b\r\n"; // 他の窓 CR LF in CP932
    struct Case {
        const char* answer;
        std::string file;  // afterwards
        std::string text;  // in the editor afterwards
        bool choosing;     // the chooser is open for another name
    } cases[] = {
        {"Esc", theirs, "こちらの編集\n", false},
        {"キャンセル", theirs, "こちらの編集\n", false},
        {"上書き保存", "\x82\xb1\x82\xbf\x82\xe7\x82\xcc\x95\xd2\x8f\x57\r\n", "こちらの編集\n", false},
        {"再読み込み", theirs, "他の窓\n", false},
        {"別の名前で保存", theirs, "こちらの編集\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        WriteFile("article.txt", kSjis);
        OpenDroppedFile("article.txt");
        if (screen.FramesUntil([&] { return screen.HasItem("破棄して開く"); }, 100ms))
            screen.Click("破棄して開く");
        screen.Frame();
        ASSERT_EQ(g_textBuffer, "日本語\n");
        Edit("こちらの編集\n");
        WriteFile("article.txt", theirs);
        screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("上書き保存"); }, 2s));
        EXPECT_NE(screen.Texts().find("別のプログラムで変更されています"), std::string::npos);
        EXPECT_EQ(ReadFile("article.txt"), theirs); // untouched while it asks
        if (std::string(c.answer) == "Esc")
            screen.Press(ImGuiKey_Escape);
        else
            screen.Click(c.answer);
        screen.Frame();
        EXPECT_FALSE(screen.HasItem("上書き保存"));
        EXPECT_EQ(ReadFile("article.txt"), c.file);
        EXPECT_EQ(g_textBuffer, c.text);
        EXPECT_EQ(FileChooserIsOpen(CurrentScreen().manuscript.chooser), c.choosing);
        if (c.choosing)
            screen.Press(ImGuiKey_Escape);
    }
    // After an overwrite the window knows the file again: the next save asks nothing.
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("上書き保存"); }, 2s));
    screen.Click("上書き保存");
    Edit("もう一度\n");
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    EXPECT_FALSE(screen.HasItem("上書き保存"));
    EXPECT_EQ(ReadFile("article.txt"), "\x82\xe0\x82\xa4\x88\xea\x93\x78\r\n");
}

// A draft restored at the next start whose file was rewritten elsewhere since says so: ファイルを開く takes the
// file, 下書きを残す keeps the draft and a later save still asks before it overwrites.
TEST_F(FileActions, ARestoredDraftWhoseFileChangedAsks)
{
    FinishFiles();
    std::string article = fs::absolute("article.txt").u8string();
    const FileFormat cp932Crlf{TextEncoding::Cp932, false, true, {}};
    const std::string rewritten = "\x90\x56\x82\xb5\x82\xa2\r\n"; // 新しい CR LF
    int start = 0;
    for (const char* answer : {"ファイルを開く", "下書きを残す", "Esc"}) {
        SCOPED_TRACE(answer);
        fs::remove_all("drafts");
        fs::create_directory("drafts");
        WriteFile("article.txt", kSjis);
        Draft draft{"日本語\n下書き\n", article, true, cp932Crlf, {}, ReadFileStamp("article.txt"), false};
        // A name of its own each time: a start never takes the draft its own process wrote last.
        WriteFile("drafts/draft-last" + std::to_string(start++) + ".txt", SerializeDraft(draft));
        WriteFile("article.txt", rewritten); // another editor, after this window closed
        StartFiles(nullptr);
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("下書きを残す"); }, 2s));
        EXPECT_NE(screen.Texts().find("元のファイルが別のプログラムで変更されています"), std::string::npos);
        bool open = std::string(answer) == "ファイルを開く";
        if (std::string(answer) == "Esc")
            screen.Press(ImGuiKey_Escape);
        else
            screen.Click(answer);
        screen.Frame();
        EXPECT_FALSE(screen.HasItem("下書きを残す"));
        EXPECT_EQ(g_textBuffer, open ? "新しい\n" : "日本語\n下書き\n");
        screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
        EXPECT_EQ(screen.HasItem("上書き保存"), !open);
        EXPECT_EQ(ReadFile("article.txt"), rewritten);
        if (!open)
            screen.Press(ImGuiKey_Escape);
        FinishFiles();
    }
    // A draft of an unchanged file asks nothing.
    fs::remove_all("drafts");
    fs::create_directory("drafts");
    WriteFile("drafts/draft-unchanged.txt", SerializeDraft({"日本語\n続き\n", article, true, cp932Crlf, {},
                                                        ReadFileStamp("article.txt"), false}));
    StartFiles(nullptr);
    screen.Frame();
    screen.Frame();
    EXPECT_FALSE(screen.HasItem("下書きを残す"));
    EXPECT_EQ(g_textBuffer, "日本語\n続き\n");
}

// Closing with edits the draft cannot hold (its folder gone read-only or full) asks first; a manuscript that is all
// in its file, or a draft that can be written, closes at once.
TEST_F(FileActions, ClosingWhenTheDraftCannotBeWrittenOffersToSaveFirst)
{
    EXPECT_TRUE(FilesMayClose()); // nothing unsaved
    Edit("日本語\n閉じる前の編集\n");
    EXPECT_TRUE(FilesMayClose()); // the draft holds it
    const std::string edited = kSjis + "\x95\xc2\x82\xb6\x82\xe9\x91\x4f\x82\xcc\x95\xd2\x8f\x57\r\n";
    struct Case {
        const char* answer;
        bool closes;
        std::string file;
    } cases[] = {{"キャンセル", false, kSjis}, {"保存せずに閉じる", true, kSjis}, {"ファイルに保存して閉じる", true, edited}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        FinishFiles();
        fs::remove_all("drafts");
        WriteFile("article.txt", kSjis);
        StartFiles("article.txt");
        screen.Frame();
        Edit("日本語\n閉じる前の編集\n");
        fs::remove_all("drafts");
        WriteFile("drafts", "a file where the folder was"); // no draft can be written there now
        EXPECT_FALSE(FilesMayClose());
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("保存せずに閉じる"); }, 2s));
        EXPECT_NE(screen.Texts().find("下書きを保存できません"), std::string::npos);
        screen.Click(c.answer);
        screen.Frame();
        EXPECT_EQ(FilesCloseApproved(), c.closes);
        EXPECT_EQ(ReadFile("article.txt"), c.file);
        fs::remove("drafts");
    }
}

TEST_F(FileActions, OpeningOverUnsavedChangesAsksFirst)
{
    WriteFile("other.txt", "別の原稿");
    Edit("書きかけ");
    OpenDroppedFile("other.txt");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("破棄して開く"); }, 2s));
    screen.Click("キャンセル");
    EXPECT_EQ(g_textBuffer, "書きかけ");

    OpenDroppedFile("other.txt");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("破棄して開く"); }, 2s));
    screen.Click("破棄して開く");
    EXPECT_EQ(g_textBuffer, "別の原稿");
    EXPECT_EQ(WindowTitle(), "other.txt - Brevita Article Proofreading (Rev2)");

    // 保存して開く: the edit is written to its own file first, then the other file opens.
    Edit("別の原稿に加筆");
    WriteFile("third.txt", "三つ目");
    OpenDroppedFile("third.txt");
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("保存して開く"); }, 2s));
    screen.Click("保存して開く");
    EXPECT_EQ(ReadFile("other.txt"), "別の原稿に加筆");
    EXPECT_EQ(g_textBuffer, "三つ目");
    EXPECT_EQ(WindowTitle(), "third.txt - Brevita Article Proofreading (Rev2)");
}

// Another window's unsaved draft of the file (it crashed): offered when the file opens, 復元 / 破棄, and Esc leaves
// it for later.
TEST_F(FileActions, AnUnsavedDraftOfTheOpenedFileIsOffered)
{
    FinishFiles();
    std::string article = fs::absolute("article.txt").u8string();
    const FileFormat cp932Crlf{TextEncoding::Cp932, false, true, {}};
    struct Case {
        const char* answer;
        std::string text;
        bool draftLeft;
    } cases[] = {{"復元", "書きかけの本文\n", false}, {"破棄", "日本語\n", false}, {"Esc", "日本語\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove_all("drafts");
        fs::create_directory("drafts");
        WriteFile("drafts/draft-crashed.txt", SerializeDraft({"書きかけの本文\n", article, true, cp932Crlf, {}}));
        fs::last_write_time("article.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
        StartFiles("article.txt");
        ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("復元"); }, 2s));
        EXPECT_NE(screen.Texts().find("保存されていない変更があります"), std::string::npos);
        EXPECT_EQ(g_textBuffer, "日本語\n"); // the file's, until the writer decides
        if (std::string(c.answer) == "Esc")
            screen.Press(ImGuiKey_Escape);
        else
            screen.Click(c.answer);
        screen.Frame();
        EXPECT_FALSE(screen.HasItem("復元"));
        EXPECT_EQ(g_textBuffer, c.text);
        EXPECT_EQ(fs::exists("drafts/draft-crashed.txt"), c.draftLeft);
        if (c.text != "日本語\n") {
            EXPECT_EQ(WindowTitle().front(), '*');
            // Said once: the line goes with the next edit.
            EXPECT_NE(screen.Texts().find("前回の下書きを復元しました"), std::string::npos) << screen.Texts();
            screen.Click("##source");
            screen.Type("!");
            screen.Frame();
            EXPECT_EQ(screen.Texts().find("前回の下書きを復元しました"), std::string::npos) << screen.Texts();
            // This window's own draft holds the restored text now.
            FinishFiles();
            int holding = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator("drafts")) {
                Draft draft;
                holding += entry.path().extension() == ".txt" && ParseDraft(ReadFile(entry.path().string()), draft) &&
                           draft.text.find("書きかけの本文") != std::string::npos && draft.path == article;
            }
            EXPECT_EQ(holding, 1);
        }
        FinishFiles();
    }
    StartFiles(nullptr); // for the fixture to finish
}

// A start with no file restores the newest draft; a damaged newer one is set aside with a line saying so. The file
// name is the bytes the system gave, so saving writes the very file the draft came from.
TEST_F(FileActions, StartRestoresPastADamagedDraftAndSavesToTheOriginalName)
{
    FinishFiles();
    fs::remove_all("drafts");
    fs::create_directory("drafts");
    std::string name = "\xB8\xB6\xB9\xC6.txt"; // 原稿 in EUC-JP: not UTF-8
    WriteFile(name, "元の本文");
    std::string path = fs::absolute(name).u8string();
    WriteFile("drafts/draft-good.txt", SerializeDraft({"書きかけ", path, true, {}, {}}));
    WriteFile("drafts/draft-bad.txt", "{\"path\":5}\n");
    fs::last_write_time("drafts/draft-good.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
    StartFiles(nullptr);
    screen.Frame();
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "書きかけ");
    EXPECT_NE(screen.Texts().find("読めない下書きを別名で残しました: damaged-bad.txt"), std::string::npos)
        << screen.Texts();
    EXPECT_TRUE(fs::exists("drafts/damaged-bad.txt"));
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    EXPECT_EQ(ReadFile(name), "書きかけ");
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3); // api_key.txt, article.txt and that file: no second one beside it
}

// A start says what it found in the draft folder: a draft cut inside a character comes back repaired (U+FFFD) with
// its original kept, and a newer program's draft is left byte for byte.
TEST_F(FileActions, StartSaysWhenADraftWasDamagedOrNewer)
{
    FinishFiles();
    fs::remove_all("drafts");
    fs::create_directory("drafts");
    const std::string newer = "{\"version\":7}\n未来の下書き";
    const std::string cut = "{\"version\":2}\n切れた\xE6\x96";
    WriteFile("drafts/draft-newer.txt", newer);
    WriteFile("drafts/draft-cut.txt", cut);
    fs::last_write_time("drafts/draft-cut.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
    StartFiles(nullptr);
    screen.Frame();
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "切れた\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_NE(screen.Texts().find("下書きが壊れていました"), std::string::npos) << screen.Texts();
    EXPECT_NE(screen.Texts().find("damaged-cut.txt"), std::string::npos);
    EXPECT_NE(screen.Texts().find("新しいバージョンのプログラムが書いた下書きがあります"), std::string::npos);
    FinishFiles();
    EXPECT_EQ(ReadFile("drafts/draft-newer.txt"), newer);
    EXPECT_EQ(ReadFile("drafts/damaged-cut.txt"), cut);
    StartFiles("article.txt"); // for the fixture to finish
}

TEST_F(FileActions, FailuresAreShownAndTheTextStays)
{
    WriteFile("binary.txt", std::string("\0\x01\x02", 3));
    OpenDroppedFile("binary.txt");
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "日本語\n");
    EXPECT_NE(screen.Texts().find("テキストファイルではありません"), std::string::npos) << screen.Texts();

    Edit("消えてはいけない原稿\n");
    fs::rename("article.txt", "moved.txt");
    fs::create_directory("article.txt"); // the file's place is taken by a folder: the save cannot go there
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.HasItem("上書き保存"); }, 2s)); // not the file it read
    screen.Click("上書き保存");
    screen.Frame();
    EXPECT_NE(screen.Texts().find("保存できませんでした"), std::string::npos) << screen.Texts();
    EXPECT_EQ(g_textBuffer, "消えてはいけない原稿\n");
    EXPECT_EQ(WindowTitle().front(), '*');
}

// The desktop's chooser as the screen sees it: started once, polled every frame, its answer acted on when it comes.
static int g_desktopStarts = 0;
static DialogAnswer g_desktopAnswer = DialogAnswer::Pending;
static std::string g_desktopPick;

static bool StartDesktopChooser(bool, const std::string&, const std::string&, FileKind)
{
    g_desktopStarts++;
    g_desktopAnswer = DialogAnswer::Pending;
    return true;
}

static DialogAnswer PollDesktopChooser(std::string& picked)
{
    picked = g_desktopPick;
    return g_desktopAnswer;
}

TEST_F(FileActions, TheDesktopsChooserAnswersOnALaterFrame)
{
    WriteFile("other.txt", "別の原稿");
    SetAsyncFileDialog(StartDesktopChooser, PollDesktopChooser);
    g_desktopStarts = 0;
    struct Case {
        const char* what;
        DialogAnswer answer;
        std::string picked;
        std::function<bool()> then;
    } cases[] = {
        {"picked", DialogAnswer::Picked, "other.txt", [] { return g_textBuffer == "別の原稿"; }},
        {"not a local file", DialogAnswer::NotLocal, "",
         [&] { return screen.Texts().find("このコンピューター上のファイルを選んでください") != std::string::npos; }},
        {"no desktop chooser", DialogAnswer::Unavailable, "", [&] { return screen.HasItem("開く##chooser"); }},
    };
    int started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.Press(ImGuiKey_O, ImGuiMod_Ctrl);
        EXPECT_EQ(g_desktopStarts, ++started);
        // While it is up the window goes on drawing, and neither the shortcut nor the button asks again.
        screen.Press(ImGuiKey_O, ImGuiMod_Ctrl);
        screen.Click("開く");
        EXPECT_EQ(g_desktopStarts, started);
        EXPECT_NE(screen.Texts().find("ファイルの選択を待っています"), std::string::npos) << screen.Texts();
        EXPECT_FALSE(screen.HasItem("開く##chooser"));

        g_desktopPick = c.picked;
        g_desktopAnswer = c.answer;
        EXPECT_TRUE(screen.FramesUntil(c.then, 2s)) << screen.Texts();
    }
    screen.Press(ImGuiKey_Escape);
    EXPECT_FALSE(FileChooserIsOpen(CurrentScreen().manuscript.chooser));
    SetAsyncFileDialog(nullptr, nullptr);
}

TEST_F(FileActions, EveryKindOfEditMarksTheManuscriptAndReachesTheDraft)
{
    // Each edit, then a frame: the mark says whether the text differs from the file, whichever way it changed.
    WriteFile("other.txt", "別の原稿");
    auto modified = [&] {
        screen.Frame();
        return WindowTitle().front() == '*';
    };
    screen.Click("##source");
    struct Case {
        const char* what;
        std::function<void()> edit;
        bool modified;
    } cases[] = {
        {"typing", [&] { screen.Type("x"); }, true},
        {"undo back to the file's text", [&] { screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }, false},
        {"redo", [&] { screen.Press(ImGuiKey_Y, ImGuiMod_Ctrl); }, true},
        {"undo", [&] { screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }, false},
        {"paste", [&] { ImGui::SetClipboardText("貼る"); screen.Press(ImGuiKey_V, ImGuiMod_Ctrl); }, true},
        {"backspace", [&] { screen.Press(ImGuiKey_Backspace); }, true},
        {"undo twice", [&] { screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }, false},
        {"a replacement, as applying a suggestion",
         [&] { TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 3, "英"}}); }, true},
        {"its undo", [&] { screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }, false},
        {"a change made elsewhere", [&] { g_textBuffer = "日本語\r\n"; }, true},
        {"and back", [&] { g_textBuffer = "日本語\n"; }, false},
        {"opening another file", [&] { OpenDroppedFile("other.txt"); }, false},
        {"undoing the opening", [&] { screen.Click("##source"); screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); }, true},
    };
    for (const Case& c : cases) {
        c.edit();
        EXPECT_EQ(modified(), c.modified) << c.what << ": " << g_textBuffer;
    }
    EXPECT_EQ(g_textBuffer, "日本語\n");
    EXPECT_EQ(WindowTitle(), "*other.txt - Brevita Article Proofreading (Rev2)");

    // A keystroke in the last frame before the window closes is in the draft it leaves.
    screen.Type("!");
    FinishFiles();
    std::vector<std::string> drafts;
    for (const fs::directory_entry& entry : fs::directory_iterator("drafts")) {
        Draft draft;
        if (entry.path().extension() == ".txt" && ParseDraft(ReadFile(entry.path().string()), draft))
            drafts.push_back(draft.text);
    }
    EXPECT_EQ(drafts, std::vector<std::string>{g_textBuffer});
    EXPECT_EQ(g_textBuffer.back(), '!');
    StartFiles(nullptr); // for the fixture to finish
}

// imgui.ini is ours to write: owner-only whatever the old file allowed, whole, and read back as the library would.
TEST(IniFile, WrittenOwnerOnlyAndReadBack)
{
    ScopedWorkDir dir;
    ScreenDriver screen;
    WriteFile("imgui.ini", "[Brevita][Settings]\nModel=gemini-ini-test\n");
    fs::permissions("imgui.ini", fs::perms(0644));
    LoadIniFile("imgui.ini");
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr); // the library never opens it itself
    EXPECT_EQ(CurrentScreen().prefs.model, "gemini-ini-test");
    screen.Frame();
    SaveIniFile("imgui.ini");
    EXPECT_EQ(fs::status("imgui.ini").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string saved = ReadFile("imgui.ini");
    EXPECT_NE(saved.find("[Window][MainWIndow]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Model=gemini-ini-test\n"), std::string::npos) << saved;
    EXPECT_TRUE(OnlyFileLeft("imgui.ini"));
    CurrentScreen().prefs.model = kDefaultModel;
}

// 「保存」 of a manuscript that has no file yet proposes a name from its first heading, .md when it reads as Markdown.
static std::string g_proposed;
static bool ProposingDialog(bool, const std::string&, const std::string& start, std::string&, FileKind)
{
    g_proposed = start;
    return false; // cancelled
}

TEST(FileNames, SavingAnUnnamedManuscriptProposesItsHeadingAsTheName)
{
    ScopedWorkDir dir;
    WriteFile("api_key.txt", "AIzaKey");
    ScreenDriver screen;
    StartFiles("");
    SetFileDialog(ProposingDialog);
    SetManuscriptText("# 春の/旅行記\n\n本文です。\n");
    screen.Frame();
    screen.Press(ImGuiKey_S, ImGuiMod_Ctrl);
    EXPECT_EQ(std::filesystem::u8path(g_proposed).filename().u8string(), "春の_旅行記.md") << g_proposed;
    SetFileDialog(nullptr);
    FinishFiles();
}

// The draft writer writes a round's text two seconds after the round's first edit: the edits after it are handed
// over just before then (the frame loop is woken for it), not copied on every keystroke, and none is left behind.
TEST_F(FileActions, EveryEditOfADraftRoundReachesTheDraftInTime)
{
    auto drafted = [](const std::string& text) {
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.path().filename().string().rfind("draft-", 0) == 0 &&
                ReadFile(entry.path().string()).find(text) != std::string::npos)
                return true;
        return false;
    };
    auto started = std::chrono::steady_clock::now();
    Edit("日本語\n一\n");
    Edit("日本語\n一二\n");
    double wait = SecondsUntilDraftHandOver();
    EXPECT_GE(wait, 0.0); // the loop wakes for it, within the writer's delay
    EXPECT_LE(wait, kDraftDelaySeconds);
    ASSERT_TRUE(screen.FramesUntil([&] { return drafted("一二"); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_LT(SecondsUntilDraftHandOver(), 0.0); // nothing left to hand over
}
