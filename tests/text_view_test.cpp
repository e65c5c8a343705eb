// The text view on a real Dear ImGui context: the manuscript editor and the advice view as the screen declares
// them, and the widget alone with styled ranges. (The driver's font is Dear ImGui's own: ASCII, one advance for all.)
#define IMGUI_DEFINE_MATH_OPERATORS
#include "screen/leaves/advice_markdown.h"
#include "screen/panels/advice_pane.h"
#include "screen/state/screen_state.h"
#include "screen/panels/manuscript_pane.h"
#include "screen/leaves/style.h"
#include "screen/leaves/text_view.h"
#include "support/screen_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

// Runs each test on a fresh ScreenDriver, with the editor empty and holding the keyboard. The text
// buffers, the manuscript view, the advice renderer and the text size are reached through globals
// and free functions and can outlast one test's screen, so SetUp and TearDown put back those that
// the tests change. A test that touches other such state has to restore it itself.
class TextViewScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_textBuffer.clear();
        g_feedbackBuffer = "advice";
        SetTextComposition("", 0, 0);
        // The driver's constructor has already drawn a frame with whatever the buffers held. This
        // one lets the view take in the emptied text before the click gives it the keyboard.
        screen.Frame();
        screen.Click("##source");
    }
    void TearDown() override
    {
        // gtest calls TearDown before it destroys the fixture's members, so the screen's context
        // still exists while these two run.
        SetAdviceRenderer(nullptr);
        StepTextSize(0);
    }

    std::string Clipboard() { return ImGui::GetClipboardText(); }
    // The top left of the first row of a view, and the height of a row.
    ImVec2 FirstRow(const char* view) { return screen.ItemRect(view).Min + ImGui::GetStyle().FramePadding; }
    // Has to agree with the row height the view lays out by, since the tests aim the mouse with
    // it. The product is rounded down: an 18-pixel font gives 24, not 24.3.
    float RowHeight() { return std::floor(ImGui::GetFontSize() * 1.35f); }
    float CharWidth() { return ImGui::CalcTextSize("a").x; }
    // The middle of the character at `column` of `row`.
    ImVec2 At(const char* view, int row, float column)
    {
        // The added half puts a whole column number on the middle of its character. A click goes
        // to the nearer character boundary, so column 4.9 is 5.4 advances from the left and lands
        // at offset 5. The row is counted from the top of the item, which holds only while the
        // view is not scrolled.
        return FirstRow(view) + ImVec2((column + 0.5f) * CharWidth(), (row + 0.5f) * RowHeight());
    }
    // Draws a frame after each event, so that the view sees the press at `from`, then a move with
    // the button held, then the release. The release comes without a further move, and the
    // selection ends at `to`.
    void Drag(ImVec2 from, ImVec2 to)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(from.x, from.y);
        screen.Frame();
        io.AddMouseButtonEvent(0, true);
        screen.Frame();
        io.AddMousePosEvent(to.x, to.y);
        screen.Frame();
        io.AddMouseButtonEvent(0, false);
        screen.Frame();
    }
    void Repeat(ImGuiKey key, int times, ImGuiKey modifier = ImGuiKey_None)
    {
        for (int i = 0; i < times; ++i)
            screen.Press(key, modifier);
    }
    // Holds Shift around Press, which takes a single modifier. Shift's release is only queued here
    // and takes effect in the next frame the caller draws.
    void PressShift(ImGuiKey key, ImGuiKey modifier)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Shift, true);
        screen.Press(key, modifier);
        io.AddKeyEvent(ImGuiMod_Shift, false);
    }

    // gtest builds a new fixture for each test, so every test gets its own context and its first
    // frame before SetUp runs.
    ScreenDriver screen;
};

TEST_F(TextViewScreen, TypingEditingKeysAndUndo)
{
    screen.Type("hello world");
    screen.Press(ImGuiKey_Enter);
    screen.Type("second");
    EXPECT_EQ(g_textBuffer, "hello world\nsecond");
    // The caret was after "second", at column 6, so it lands before the "w" of "hello world".
    screen.Press(ImGuiKey_UpArrow); // by row: into the first line, at the same column
    screen.Type("X");
    EXPECT_EQ(g_textBuffer, "hello Xworld\nsecond");
    screen.Press(ImGuiKey_Home);
    screen.Press(ImGuiKey_Delete);
    screen.Press(ImGuiKey_End);
    screen.Press(ImGuiKey_Backspace);
    EXPECT_EQ(g_textBuffer, "ello Xworl\nsecond");
    screen.Press(ImGuiKey_End, ImGuiMod_Ctrl);
    screen.Type("!");
    EXPECT_EQ(g_textBuffer, "ello Xworl\nsecond!");

    // Moving the caret between the Backspace and the "!" keeps them apart in the history: the
    // first undo takes back the "!" alone, the second brings the "d" back.
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); // the "!"
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl); // the Backspace
    EXPECT_EQ(g_textBuffer, "ello Xworld\nsecond");
    PressShift(ImGuiKey_Z, ImGuiMod_Ctrl); // redo, both ways
    EXPECT_EQ(g_textBuffer, "ello Xworl\nsecond");
    // The second redo still finds the "!" step, so redoing one step must not drop those after it.
    screen.Press(ImGuiKey_Y, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, "ello Xworl\nsecond!");
}

TEST_F(TextViewScreen, KeySelectionCopyCutPaste)
{
    screen.Type("abc def");
    PressShift(ImGuiKey_LeftArrow, ImGuiKey_None);
    PressShift(ImGuiKey_LeftArrow, ImGuiKey_None);
    PressShift(ImGuiKey_LeftArrow, ImGuiKey_None);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "def");
    // Cuts the same three characters that were just copied, which also shows that copying keeps
    // the selection.
    screen.Press(ImGuiKey_X, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, "abc ");
    screen.Press(ImGuiKey_Home);
    screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, "defabc ");
    // Taken byte for byte, but for the line breaks: CR LF (Windows' clipboard) and a lone CR become the editor's LF.
    ImGui::SetClipboardText("x\r\ny\tz 𠮷🙂\rw\r\r\n");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_V, ImGuiMod_Ctrl);
    // The breaks are paired from the left: CR LF after "x" is one LF, the CR before "w" is one LF,
    // and CR CR LF at the end is a lone CR and a pair, so two. The tab and the four-byte
    // characters pass through unchanged.
    EXPECT_EQ(g_textBuffer, "x\ny\tz 𠮷🙂\nw\n\n");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "x\ny\tz 𠮷🙂\nw\n\n");
}

TEST_F(TextViewScreen, MouseSelectsByDragDoubleClickAndShiftClick)
{
    screen.Type("hello big world");
    Drag(At("##source", 0, 0), At("##source", 0, 4.9f)); // from the left of "h"'s middle to the right of "o"'s
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "hello");

    // Each ClickAt draws three frames of 1/60 s, so the two presses are about 50 ms apart and
    // count as a double click. Column 7 is the "i" of "big", and the whole word gets selected.
    screen.ClickAt(At("##source", 0, 7));
    screen.ClickAt(At("##source", 0, 7));
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "big");

    // A plain click on the left edge sets the caret at offset 0, which is the fixed end of the
    // selection that the Shift+click extends.
    screen.ClickAt(FirstRow("##source") + ImVec2(0.0f, RowHeight() * 0.5f));
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, true);
    screen.ClickAt(At("##source", 0, 12.9f)); // left of the middle of the second "l" of "world"
    ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, false);
    screen.Press(ImGuiKey_X, ImGuiMod_Ctrl);
    // Column 12.9 is 13.4 advances from the left, nearest to offset 13, so the cut removes the
    // first 13 of the 15 characters.
    EXPECT_EQ(g_textBuffer, "ld");
}

TEST_F(TextViewScreen, RowsFollowThePaneWidth)
{
    // One long word of ASCII: as many rows as the pane's width holds characters.
    g_textBuffer = std::string(400, 'a');
    screen.Frame();
    screen.Frame();
    auto expectedRows = [&] {
        // Reads the item's width at each call, so the same lambda serves before and after the
        // window is narrowed. The row count is rounded up: with 90 characters to a row, (400 + 89)
        // / 90 gives 5 rows, the last one partly filled.
        float width = screen.ItemRect("##source").GetWidth() - 2.0f * ImGui::GetStyle().FramePadding.x;
        int perRow = static_cast<int>(width / CharWidth());
        return (400 + perRow - 1) / perRow;
    };
    int wide = ManuscriptView().layout.rowCount;
    EXPECT_EQ(wide, expectedRows());
    // Makes sure that the text really wraps at the wide size, so that the comparison with the
    // narrow one means something.
    EXPECT_GE(wide, 5);
    ImGui::GetIO().DisplaySize = ImVec2(640, 800); // a narrower window re-wraps
    screen.Frame();
    screen.Frame();
    EXPECT_EQ(ManuscriptView().layout.rowCount, expectedRows());
    EXPECT_GT(ManuscriptView().layout.rowCount, wide);
}

TEST_F(TextViewScreen, InputMethodCompositionShowsAtTheCaretUntilCommitted)
{
    screen.Type("ab");
    // The position handed to the input method while nothing is being composed, just after "ab".
    // The checks below measure the composition's cursor from here.
    ImVec2 caret = GImGui->PlatformImeData.InputPos;
    EXPECT_TRUE(GImGui->PlatformImeData.WantVisible);
    EXPECT_TRUE(screen.ItemRect("##source").Contains(caret + ImVec2(1, 1)));

    SetTextComposition("nihon", 5, 0);
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "ab"); // not part of the text yet
    // The candidate window follows the composition's own cursor.
    EXPECT_FLOAT_EQ(GImGui->PlatformImeData.InputPos.x, caret.x + 5 * CharWidth());
    // The same composition with its cursor moved back from 5 to 2: the reported position has to
    // follow the cursor and not the end of the composed text.
    SetTextComposition("nihon", 2, 0);
    screen.Frame();
    EXPECT_FLOAT_EQ(GImGui->PlatformImeData.InputPos.x, caret.x + 2 * CharWidth());

    SetTextComposition("", 0, 0); // committed: the text arrives as typed characters
    ImGui::GetIO().AddInputCharactersUTF8("日本語");
    screen.Frame();
    EXPECT_EQ(g_textBuffer, "ab日本語");
}

TEST_F(TextViewScreen, AChangeFromElsewhereIsOneUndoStep)
{
    screen.Type("typed");
    // Written straight into the buffer, past the view. The next Frame hands it to TextViewSync,
    // which has to notice the difference and record it as an undo step.
    g_textBuffer = "opened from a file";
    screen.Frame();
    screen.Type("!");
    // The caret ends up after the new text, not at offset 5 where it stood in "typed".
    EXPECT_EQ(g_textBuffer, "opened from a file!");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    // One undo takes back the "!", the other the whole outside change, and the typed text is there
    // again.
    EXPECT_EQ(g_textBuffer, "typed");
}

TEST_F(TextViewScreen, ReplacementsAreOneUndoStepAndStaleOnesAreRefused)
{
    screen.Type("teh cat and teh dog");
    // Both ranges are byte offsets into the text as it was before the call: "teh" stands at 0 to 3
    // and at 12 to 15. They need no adjusting for each other.
    EXPECT_TRUE(TextViewReplace(ManuscriptView(), g_textBuffer, {{0, 3, "the"}, {12, 15, "the"}}));
    EXPECT_EQ(g_textBuffer, "the cat and the dog");
    // The text is 19 bytes long, so a range that ends at 99 does not belong to it and the call has
    // to change nothing.
    EXPECT_FALSE(TextViewReplace(ManuscriptView(), g_textBuffer, {{15, 99, "x"}}));
    screen.Frame();
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    // A single undo brings both words back. It would not if the two replacements were separate
    // steps, or if the refused call had left a step of its own.
    EXPECT_EQ(g_textBuffer, "teh cat and teh dog");
}

TEST_F(TextViewScreen, FindBarShowsWhereItIsGoesRoundAndGivesTheTextBackOnEscape)
{
    screen.Type("cat dog cat");
    screen.Press(ImGuiKey_F, ImGuiMod_Ctrl);
    // The bar's field needs a frame to appear and take the keyboard before the test types into it.
    screen.Frame();
    ASSERT_TRUE(screen.HasItem("##find"));
    EXPECT_FALSE(screen.HasItem("##replace"));
    screen.Type("cat");
    EXPECT_NE(screen.Texts().find("1 / 2"), std::string::npos) << screen.Texts(); // after the caret: round to the first
    EXPECT_EQ(SelectedText(ManuscriptView().doc), "cat");
    screen.Press(ImGuiKey_Enter);
    // The second "cat" begins at offset 8. Enter goes forward and passes from the last match to
    // the first, and Shift+Enter goes the same way round backwards, from 0 to 8.
    EXPECT_EQ(SelectionBegin(ManuscriptView().doc), 8u);
    EXPECT_NE(screen.Texts().find("2 / 2"), std::string::npos);
    screen.Press(ImGuiKey_Enter);
    EXPECT_EQ(SelectionBegin(ManuscriptView().doc), 0u);
    PressShift(ImGuiKey_Enter, ImGuiKey_None);
    EXPECT_EQ(SelectionBegin(ManuscriptView().doc), 8u);
    screen.Frame(); // Dear ImGui takes a character queued after a key's release in the frame after it
    screen.Type("z"); // the field kept the keyboard, its text selected
    EXPECT_NE(screen.Texts().find("見つかりません"), std::string::npos) << screen.Texts();
    screen.Press(ImGuiKey_Escape);
    EXPECT_FALSE(screen.HasItem("##find"));
    screen.Type("!"); // the editor has the keyboard again, the last match still selected
    // The search for "z" found nothing and left the editor's selection alone, so the "!" replaces
    // the "cat" at offset 8.
    EXPECT_EQ(g_textBuffer, "cat dog !");
}

TEST_F(TextViewScreen, ReplaceOneAndGoOnThenAllAsOneUndoStep)
{
    // Holds three exact "teh", one with a capital and one in full-width letters, so the match
    // count tells which options are on. The CR LF has to come through every replacement as it is,
    // unlike in a paste.
    const std::string text = "teh cat, teh dog, Teh bird, ｔｅｈ end.\r\nteh";
    g_textBuffer = text;
    screen.Frame();
    screen.Press(ImGuiKey_H, ImGuiMod_Ctrl);
    screen.Frame();
    ASSERT_TRUE(screen.HasItem("##replace"));
    screen.Type("teh");
    EXPECT_NE(screen.Texts().find("1 / 3"), std::string::npos) << screen.Texts();
    screen.Press(ImGuiKey_Tab);
    screen.Type("the");
    EXPECT_EQ(g_textBuffer, text) << "typing in the replacement field changes nothing yet";
    screen.Press(ImGuiKey_Enter); // replaces the first, goes on to the next
    EXPECT_EQ(g_textBuffer, "the cat, teh dog, Teh bird, ｔｅｈ end.\r\nteh");
    // Two exact matches are left, and the one now selected is the first of them, at offset 9 after
    // "the cat, ".
    EXPECT_NE(screen.Texts().find("1 / 2"), std::string::npos) << screen.Texts();
    EXPECT_EQ(SelectionBegin(ManuscriptView().doc), 9u);

    ImGuiIO& io = ImGui::GetIO();
    // Press takes one modifier, so Alt is held around it: Ctrl+Alt+Enter replaces all that is
    // left.
    io.AddKeyEvent(ImGuiMod_Alt, true);
    screen.Press(ImGuiKey_Enter, ImGuiMod_Ctrl);
    io.AddKeyEvent(ImGuiMod_Alt, false);
    EXPECT_EQ(g_textBuffer, "the cat, the dog, Teh bird, ｔｅｈ end.\r\nthe");
    EXPECT_NE(screen.Texts().find("2 件を置換しました"), std::string::npos) << screen.Texts();

    // Width and case alike: the rest.
    screen.Click("全角/半角");
    screen.Click("大/小");
    // With both options switched, "Teh" and the full-width word match too. The words replaced so
    // far now read "the" and do not count.
    EXPECT_NE(screen.Texts().find("1 / 2"), std::string::npos) << screen.Texts();
    screen.Click("すべて置換");
    EXPECT_EQ(g_textBuffer, "the cat, the dog, the bird, the end.\r\nthe");

    // Ctrl+Z right after, with the keyboard still in the bar, undoes in the manuscript: one step each.
    screen.Click("##replace");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    // The steps come back in reverse order: the second replace-all with both its words, then the
    // first with both of its own, then the single replacement made with Enter.
    EXPECT_EQ(g_textBuffer, "the cat, the dog, Teh bird, ｔｅｈ end.\r\nthe");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, "the cat, teh dog, Teh bird, ｔｅｈ end.\r\nteh");
    screen.Press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(g_textBuffer, text);
    screen.Press(ImGuiKey_Escape);
}

TEST_F(TextViewScreen, TextSizeStepsEightEachWayAndIsKeptInTheSettingsFile)
{
    for (int i = 0; i < 80; ++i)
        g_textBuffer += "word ";
    screen.Frame();
    screen.Frame();
    const int rows = ManuscriptView().layout.rowCount;
    // The size that counts as 18 in the settings. The expected sizes below are fractions of it, so
    // they hold whatever size the style starts from.
    const float usual = ImGui::GetStyle().FontSizeBase;
    for (int i = 0; i < 3; ++i)
        screen.Press(ImGuiKey_Equal, ImGuiMod_Ctrl);
    screen.Frame();
    // Three steps of 2 up from 18. The expression is evaluated from the left in floating point;
    // written as usual * (24 / 18), the integer division would give 1.
    EXPECT_FLOAT_EQ(PaneTextSize(), usual * 24 / 18);
    EXPECT_GT(ManuscriptView().layout.rowCount, rows);
    const std::string ini = ImGui::SaveIniSettingsToMemory();
    // The file keeps the nominal size, 24, and not the scaled value that PaneTextSize returns.
    EXPECT_NE(ini.find("FontSize=24\n"), std::string::npos) << ini;

    screen.Press(ImGuiKey_0, ImGuiMod_Ctrl);
    screen.Frame();
    EXPECT_FLOAT_EQ(PaneTextSize(), usual);
    EXPECT_EQ(ManuscriptView().layout.rowCount, rows);
    // Loading applies the saved size at once, with no frame drawn in between.
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    EXPECT_FLOAT_EQ(PaneTextSize(), usual * 24 / 18);

    // More presses than there are steps from 24 down, so the size has to stop at its lower end,
    // 10.
    for (int i = 0; i < 12; ++i)
        screen.Press(ImGuiKey_Minus, ImGuiMod_Ctrl);
    EXPECT_FLOAT_EQ(PaneTextSize(), usual * 10 / 18);
    ImGuiIO& io = ImGui::GetIO();
    // Ctrl has to be down in the same frame as the wheel event. One notch goes from 10 to 11:
    // below 18 the steps are smaller than the steps of 2 above it.
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddMouseWheelEvent(0.0f, 1.0f);
    screen.Frame();
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    screen.Frame();
    EXPECT_FLOAT_EQ(PaneTextSize(), usual * 11 / 18);
    // Ctrl+= (Ctrl+Plus on a US keyboard is Ctrl+Shift+=), the keypad's +, and a Japanese keyboard's + key (;).
    for (ImGuiKey key : {ImGuiKey_Equal, ImGuiKey_KeypadAdd, ImGuiKey_Semicolon}) {
        // Goes back to the usual size first, so that each key is seen to make one step, 18 to 20,
        // by itself.
        StepTextSize(0);
        screen.Press(key, ImGuiMod_Ctrl);
        EXPECT_FLOAT_EQ(PaneTextSize(), usual * 20 / 18) << key;
    }
    for (int i = 0; i < 12; ++i)
        screen.Press(ImGuiKey_KeypadAdd, ImGuiMod_Ctrl);
    EXPECT_FLOAT_EQ(PaneTextSize(), usual * 40 / 18);
    // The size is 40 at this point, so a value that cannot be read has to bring back the usual
    // size rather than leave the current one.
    ImGui::LoadIniSettingsFromMemory("[Brevita][Settings]\nFontSize=nonsense\n");
    EXPECT_FLOAT_EQ(PaneTextSize(), usual);
}

TEST_F(TextViewScreen, HeadingCountsCharactersWithoutLineBreaks)
{
    g_textBuffer.clear();
    // Every hundredth character is followed by CR LF, which makes 12 line breaks among 1,234
    // characters of three bytes each. Counting bytes (3,726) or the breaks (1,258) would give
    // another number.
    for (int i = 0; i < 1234; ++i)
        g_textBuffer += i % 100 == 99 ? "あ\r\n" : "あ";
    screen.Frame();
    EXPECT_NE(screen.Texts().find("1,234 文字"), std::string::npos) << screen.Texts();
}

static AdviceDisplay WithoutStars(const std::string& advice)
{
    AdviceDisplay display;
    for (char c : advice)
        if (c != '*')
            display.text += c;
    return display;
}

TEST_F(TextViewScreen, AdviceCopiesAllAsSentAndAPartAsShown)
{
    SetAdviceRenderer(WithoutStars);
    g_feedbackBuffer = "**bold** advice\r\nline two";
    screen.Frame();
    screen.Click("##feedback");
    screen.Type("typing does nothing here");
    screen.Press(ImGuiKey_A, ImGuiMod_Ctrl);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "**bold** advice\r\nline two");
    // Drops the full selection and starts again from the top. The four characters selected next
    // are counted in the shown text, where "bold" comes first; in the advice as sent they would be
    // "**bo".
    screen.Press(ImGuiKey_Home, ImGuiMod_Ctrl);
    for (int i = 0; i < 4; ++i)
        PressShift(ImGuiKey_RightArrow, ImGuiKey_None);
    screen.Press(ImGuiKey_C, ImGuiMod_Ctrl);
    EXPECT_EQ(Clipboard(), "bold");
    EXPECT_EQ(g_feedbackBuffer, "**bold** advice\r\nline two");
    screen.Click("コピー");
    EXPECT_EQ(Clipboard(), "**bold** advice\r\nline two");
}

TEST_F(TextViewScreen, AdviceShowsBoldHeadingsLargerAndARuleAcross)
{
    // Long runs of one letter, so that a search for either finds its own paragraph and nothing
    // else.
    const std::string heading(60, 'h'), body(60, 'x');
    AdviceDisplay shown = RenderAdviceMarkdown("# " + heading + "\n\n**bold** " + body + "\n\n---\n\nend");
    // Takes the flag to look at as a pointer to member, so one lambda serves for bold and for
    // rules. It tests the first character of the first occurrence of `text`; the marks may
    // overlap, so it goes on until one has the flag.
    auto styled = [&](const char* text, bool TextMark::*flag) {
        size_t at = shown.text.find(text);
        for (const TextMark& m : shown.marks)
            if (m.begin <= at && at < m.end && m.*flag)
                return true;
        return false;
    };
    EXPECT_TRUE(styled("bold", &TextMark::bold));
    EXPECT_TRUE(styled(heading.c_str(), &TextMark::bold));
    EXPECT_FALSE(styled(body.c_str(), &TextMark::bold));
    EXPECT_TRUE(styled("─", &TextMark::rule));
    // Only the heading is scaled: the bold words and the rule must not add ranges of their own.
    ASSERT_EQ(shown.scaled.size(), 1u);
    EXPECT_GT(shown.scaled[0].scale, 1.0f);

}

// Larger text takes more room: the same characters wrap into more rows, and a click lands by the larger advances.
TEST(TextViewMarks, ScaledParagraphsWrapAndHitByTheirOwnSize)
{
    ScreenDriver screen;
    static TextViewState state;
    std::string text = std::string(60, 'h') + "\n" + std::string(60, 'h');
    TextViewSetScaled(state, {{0, 60, 1.3f}});
    auto frame = [&] {
        // Draws a whole Dear ImGui frame without ScreenDriver::Frame, so the main window is not
        // declared. The test hooks still record the item, and ItemRect finds it by its label.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("alone", nullptr, ImGuiWindowFlags_NoDecoration);
        TextView("##view", state, text, ImVec2(300, 200), {}, TextViewFlags_ReadOnly);
        ImGui::End();
        ImGui::Render();
    };
    frame();
    frame();
    const LayoutParagraph& larger = state.layout.paragraphs[0];
    const LayoutParagraph& usual = state.layout.paragraphs[1];
    EXPECT_GT(larger.rows.size(), usual.rows.size());
    // The first row of the larger paragraph holds fewer characters, as its advances are 1.3 times
    // as wide.
    EXPECT_LT(larger.rows[0].end, usual.rows[0].end);
    // Nearer the start than the end of the 11th character of the larger row.
    float charWidth = ImGui::CalcTextSize("a").x;
    ImVec2 first = screen.ItemRect("##view").Min + ImGui::GetStyle().FramePadding;
    float row = std::floor(ImGui::GetFontSize() * 1.35f);
    ImGuiIO& io = ImGui::GetIO();
    // 10.3 of the larger advances is nearest to offset 10. A view that measured by the usual
    // advance would see 13.39 of them and put the caret at 13.
    io.AddMousePosEvent(first.x + 10.3f * charWidth * 1.3f, first.y + row * 0.5f);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_EQ(state.doc.caret, 10u);
}

// The widget alone in a window of its own, with styled ranges.
TEST(TextViewMarks, HoverAndClickReportTheMarkUnderTheMouse)
{
    ScreenDriver screen; // its context; the frames below declare only this window
    static TextViewState state;
    std::string text = "one two three";
    std::vector<TextMark> marks(1);
    // The range covers "two"; its end, 7, is the space after the word and no longer belongs to the
    // mark.
    marks[0].begin = 4;
    marks[0].end = 7;
    marks[0].underline = IM_COL32(255, 0, 0, 255);
    marks[0].dotted = true;
    marks[0].id = 42;
    TextViewResult result;
    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("alone", nullptr, ImGuiWindowFlags_NoDecoration);
        result = TextView("##view", state, text, ImVec2(300, 200), marks, TextViewFlags_ReadOnly);
        ImGui::End();
        ImGui::Render();
    };
    frame();
    frame();
    float charWidth = ImGui::CalcTextSize("a").x;
    ImVec2 first = screen.ItemRect("##view").Min + ImGui::GetStyle().FramePadding;
    float row = std::floor(ImGui::GetFontSize() * 1.35f);
    // Columns are in advances from the start of the row: inside "one", on the first and last
    // letters of "two", on the space after it, and far beyond the end of the text. -1 stands for
    // no mark.
    struct Case {
        float column;
        int hovered;
    } cases[] = {{1.5f, -1}, {4.5f, 42}, {6.5f, 42}, {7.5f, -1}, {30.0f, -1}};
    for (const Case& c : cases) {
        ImGui::GetIO().AddMousePosEvent(first.x + c.column * charWidth, first.y + row * 0.5f);
        frame();
        EXPECT_EQ(result.hoveredMark, c.hovered) << c.column;
        if (c.hovered >= 0) {
            // The position reported is where the mark starts, offset 4, whichever of its letters
            // the mouse is on.
            EXPECT_FLOAT_EQ(result.hoveredMarkPos.x, first.x + 4 * charWidth);
        }
    }
    ImGui::GetIO().AddMousePosEvent(first.x + 5.5f * charWidth, first.y + row * 0.5f);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame();
    // `result` is overwritten by each frame, so this has to come right after the frame that took
    // in the release.
    EXPECT_EQ(result.clickedMark, 42);
}

// The widget alone, editable: every kind of edit is reported as the stretch that changed, which is how the screen
// follows the manuscript (local checks) without a copy of it to compare with.
TEST(TextViewChanges, EveryKindOfEditIsReportedAsTheStretchThatChanged)
{
    ScreenDriver screen; // its context; the frames below declare only this window
    static TextViewState state;
    std::string text = "hello world\nsecond line\nthird";
    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("alone", nullptr, ImGuiWindowFlags_NoDecoration);
        TextView("##view", state, text, ImVec2(300, 200), {}, 0);
        ImGui::End();
        ImGui::Render();
    };
    auto press = [&](ImGuiKey key, ImGuiKey modifier) {
        // Does what ScreenDriver::Press does, but with this test's own frame; the driver's would
        // draw the main window instead.
        ImGuiIO& io = ImGui::GetIO();
        if (modifier != ImGuiKey_None)
            io.AddKeyEvent(modifier, true);
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        if (modifier != ImGuiKey_None)
            io.AddKeyEvent(modifier, false);
        frame();
    };
    frame();
    frame();
    // Puts the caret after the third character, so the first edits have text on both sides and a
    // wrong beginning or end of the stretch shows up.
    ImVec2 at = screen.ItemRect("##view").Min + ImGui::GetStyle().FramePadding + ImVec2(ImGui::CalcTextSize("abc").x, 2.0f);
    ImGui::GetIO().AddMousePosEvent(at.x, at.y);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame();

    // The order matters, as each edit works on the text the one before it left: the undo and the
    // redo act on the paste, for example. The two replacements lie apart, yet have to be reported
    // as one stretch that spans both.
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"typing", [&] { ImGui::GetIO().AddInputCharactersUTF8("日"); frame(); }},
        {"backspace", [&] { press(ImGuiKey_Backspace, ImGuiKey_None); }},
        {"paste", [&] { ImGui::SetClipboardText("pasted\nlines"); press(ImGuiKey_V, ImGuiMod_Ctrl); }},
        {"undo", [&] { press(ImGuiKey_Z, ImGuiMod_Ctrl); }},
        {"redo", [&] { press(ImGuiKey_Y, ImGuiMod_Ctrl); }},
        {"replacements, as applying suggestions", [&] { TextViewReplace(state, text, {{0, 1, "J"}, {14, 20, ""}}); }},
        {"a change made elsewhere, as a file opened", [&] { text = "opened\nfrom a file"; frame(); }},
        {"two edits in one frame", [&] {
             // The typed characters are only queued here, while TextViewReplace changes the text
             // at once. The frame then inserts them at the caret, and one stretch has to cover
             // both places.
             ImGui::GetIO().AddInputCharactersUTF8("ab");
             TextViewReplace(state, text, {{text.size(), text.size(), "!"}});
             frame();
         }},
        {"cut all", [&] { press(ImGuiKey_A, ImGuiMod_Ctrl); press(ImGuiKey_X, ImGuiMod_Ctrl); }},
    };
    // What a reader that looks every frame is told, and one that looks only at the end.
    auto covers = [](const std::string& before, const std::string& after, const TextChange& change) {
        // Rebuilds the new text from the old one and the reported stretch. From "abcd" to "aXYd",
        // with begin 1 and both ends 3, it joins "a", "XY" and "d". A stretch wider than needed
        // passes, one too narrow does not. The bounds come first because substr throws when it
        // starts past the end.
        return change.oldEnd <= before.size() && change.newEnd <= after.size() &&
               before.substr(0, change.begin) + after.substr(change.begin, change.newEnd - change.begin) +
                       before.substr(change.oldEnd) ==
                   after;
    };
    const std::string first = text;
    const unsigned firstVersion = state.doc.version;
    TextChange change;
    bool lost = false;
    for (const Case& c : cases) {
        std::string before = text;
        unsigned version = state.doc.version;
        c.edit();
        ASSERT_NE(text, before) << c.what;
        ASSERT_TRUE(TextViewChangesSince(state, version, change, lost)) << c.what;
        EXPECT_TRUE(covers(before, text, change)) << c.what;
        version = state.doc.version;
        frame();
        // Without an edit the answer is false with `lost` unset, and the version must not have
        // moved.
        EXPECT_FALSE(TextViewChangesSince(state, version, change, lost)) << c.what << ": a frame without an edit";
        EXPECT_FALSE(lost);
    }
    // The reader that looks only now gets all the edits above merged into one stretch, measured
    // against the text it last saw.
    ASSERT_TRUE(TextViewChangesSince(state, firstVersion, change, lost));
    EXPECT_TRUE(covers(first, text, change));

    // A reader far behind is told so, rather than given part of it.
    for (int i = 0; i < 5000; ++i)
        TextViewReplace(state, text, {{0, 0, "x"}});
    // False here does not mean that nothing changed: `lost` is what tells the two apart, and a
    // caller has to read it before it relies on its old state.
    EXPECT_FALSE(TextViewChangesSince(state, firstVersion, change, lost));
    EXPECT_TRUE(lost);
}
