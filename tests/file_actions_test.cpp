// The screen's file actions on a real Dear ImGui context: the questions a save or an open asks, and what stays put
// when one fails.
#include "client/draft_store.h"
#include "screen/buffers.h"
#include "screen/file_actions.h"
#include "screen/manuscript_editor.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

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
    EXPECT_NE(screen.Texts().find("保存できませんでした"), std::string::npos) << screen.Texts();
    EXPECT_EQ(g_textBuffer, "消えてはいけない原稿\n");
    EXPECT_EQ(WindowTitle().front(), '*');
}

// The desktop's chooser as the screen sees it: started once, polled every frame, its answer acted on when it comes.
static int g_desktopStarts = 0;
static DialogAnswer g_desktopAnswer = DialogAnswer::Pending;
static std::string g_desktopPick;

static bool StartDesktopChooser(bool, const std::string&, const std::string&)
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
    EXPECT_FALSE(FileChooserIsOpen());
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
