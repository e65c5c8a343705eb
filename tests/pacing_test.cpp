// When the frame loop draws: at once after input, at least every second while a request runs.
#include "screen/state/check_worker.h"
#include "shell/frame_pacing.h"
#include "support/screen_driver.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

TEST(FramePacing, AFocusedEditorWakesOnlyForItsCaretBlink)
{
    ScopedWorkDir dir;
    ScreenDriver screen;
    auto frames = [&screen](int n) { // as the shell draws them
        for (int i = 0; i < n; ++i) {
            screen.Frame();
            FrameDrawn();
        }
    };
    frames(3);
    EXPECT_EQ(MillisecondsUntilNextFrame(), -1); // nothing to type in: wait for an event

    screen.Click("##source"); // the caret shows for 0.8 s, then hides for 0.4 s
    frames(3);
    int wait = MillisecondsUntilNextFrame();
    EXPECT_GT(wait, 700);
    EXPECT_LE(wait, 801);
    frames(51); // 0.9 s since the click: hidden
    wait = MillisecondsUntilNextFrame();
    EXPECT_GT(wait, 250);
    EXPECT_LE(wait, 401);

    screen.ClickAt(ImVec2(2.0f, 2.0f)); // away from the editor: no caret, no wake-up
    frames(3);
    EXPECT_EQ(MillisecondsUntilNextFrame(), -1);
}

TEST(FramePacing, InputDrawsAtOnceAndARunningRequestKeepsDrawing)
{
    TestService service;
    ScopedWorkDir dir;
    ScopedEnv host("BREVITA_API_HOST", service.HostAndPort().c_str());
    ScopedEnv ca("BREVITA_CA_BUNDLE", service.ca.c_str());
    WriteFile("api_key.txt", "AIzaPacingKey");
    ScreenDriver screen;

    InputArrived();
    EXPECT_EQ(MillisecondsUntilNextFrame(), 0); // input: draw at once
    for (int i = 0; i < 3; ++i)
        FrameDrawn();
    int wait = MillisecondsUntilNextFrame();
    EXPECT_GT(wait, 0); // then at the display's pace for a moment (tooltips, hover)
    EXPECT_LE(wait, 20);

    service.Queue({{"body", "{}"}, {"delay", 5}});
    StartCheck("原稿", "gemini-2.5-flash");
    wait = MillisecondsUntilNextFrame();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 1001);
    CancelCheck();
}
