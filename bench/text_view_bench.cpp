// The text view with a 1 MiB manuscript: the first layout, a character typed in the middle (re-layout, drawing, and
// the rest of the screen taking the edit, also with the suggestions' list beside it), and an idle frame. CPU time of
// the UI thread's part of a frame, with the program's own Japanese font and what the program runs beside the screen:
// the draft writer, the local checks' worker, the window title, and a renderer that takes the font atlas's textures
// (without drawing them: the GPU's part is not counted). Then the same with the find bar open, and replacing all
// of 1,000 matches.
// Prints table rows: | measure | value | goal | met |
#include "screen/state/screen_state.h"
#include "screen/state/check_worker.h"
#include "screen/actions/manuscript_files.h"
#include "screen/actions/local_findings.h"
#include "screen/main_window.h"
#include "screen/panels/manuscript_pane.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/actions/change_review.h"
#include "screen/state/change_job.h"
#include "shell/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

static double CpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now); // the UI thread: the local checks' worker runs beside it
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

// What a renderer does with the atlas's textures, less the upload itself.
static void TakeTextures()
{
    for (ImTextureData* tex : *ImGui::GetDrawData()->Textures) {
        if (tex->Status == ImTextureStatus_WantCreate) {
            tex->SetTexID(static_cast<ImTextureID>(tex->UniqueID));
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantUpdates) {
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
            tex->SetTexID(ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_Destroyed);
        }
    }
}

// CPU milliseconds of one frame as the shell runs it: declare the screen, build its draw lists, the window title.
static double Frame()
{
    double start = CpuMs();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    DrawMainWindow(CurrentScreen());
    ImGui::Render();
    static std::string title;
    if (WindowTitle() != title)
        title = WindowTitle();
    TakeTextures();
    return CpuMs() - start;
}

static void Row(const char* measure, double value, double goal)
{
    std::printf("| %s | %.2f ms | ≤ %g ms | %s |\n", measure, value, goal, value <= goal ? "yes" : "no");
}

// 変更の確認 over a 1 MiB manuscript with 1,000 changes against the file as opened: wall time from the click that
// shows the view to the end of the frame listing them, the text changed just before (so the diff is made after the
// click, on its worker), five times with other changes each time. Leaves the view shown, with 1,000 changes.
static bool ChangeViewFirstShown(const std::string& line)
{
    // Numbered lines: a diff of many equal lines may pair them otherwise than a reader would.
    std::vector<std::string> numbered;
    std::string base;
    while (base.size() + line.size() + 8 <= (1u << 20)) {
        numbered.push_back(std::to_string(numbered.size()) + line);
        base += numbered.back();
    }
    const size_t lines = numbered.size(), every = lines / 1000;
    NoteManuscriptOpened(base);
    std::vector<double> shown;
    for (int round = 0; round < 5; ++round) {
        ShowChanges(false);
        std::string text;
        text.reserve(base.size() + 4000);
        for (size_t n = 0; n < lines; ++n) {
            std::string l = numbered[n];
            if (n % every == size_t(round) % every && n / every < 1000)
                l.replace(l.find("名前"), 0, "お");
            text += l;
        }
        g_textBuffer = text;
        TextViewSync(ManuscriptView(), g_textBuffer, 0);
        auto start = std::chrono::steady_clock::now();
        ShowChanges(true);
        do
            Frame();
        while (!ChangesCurrent() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10));
        shown.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!ChangesCurrent() || LastChanges()->changes.size() != 1000) {
            std::fprintf(stderr, "the change view did not list 1,000 changes\n");
            return false;
        }
    }
    std::sort(shown.begin(), shown.end());
    Row("1 MiB, 1,000 changes: the change view first shown (click to the frame listing them, wall, median of 5)",
        shown[2], 100.0);
    Row("1 MiB, 1,000 changes: the change view first shown (slowest of 5)", shown.back(), 200.0);
    return true;
}

int main()
{
    // The draft goes to a folder of its own, as in a fresh install.
    char home[] = "/tmp/brevita-bench-XXXXXX";
    if (!mkdtemp(home) || chdir(home) != 0)
        return 1;
    setenv("BREVITA_HOME", home, 1);
    ScreenState screen; // the screen's one state, as the shell owns it
    CreateScreenContext(screen);
    LoadFonts();
    StartFiles(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(1280, 800);
    Frame();

    // A text of many different characters, so that the glyph cache fills as with a real article.
    const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
                             "ニャーニャー泣いていた事だけは記憶している。Brevita 2.0 checks 1,234 words.\n";
    while (g_textBuffer.size() + line.size() <= (1u << 20))
        g_textBuffer += line;
    double first = Frame();
    Row("1 MiB manuscript: first frame with it (layout included)", first, 50.0);

    // Into the editor, caret in the middle.
    io.AddMousePosEvent(300.0f, 400.0f);
    Frame();
    io.AddMouseButtonEvent(0, true);
    Frame();
    io.AddMouseButtonEvent(0, false);
    Frame();
    size_t middle = g_textBuffer.size() / 2;
    middle = g_textBuffer.rfind('\n', middle) + 1;
    TextViewSelect(ManuscriptView(), middle, middle);
    for (int i = 0; i < 5; ++i)
        Frame();

    // At a writer's pace (ten a second), so the draft is written and the whole local check ends meanwhile (what
    // arrives while idle is taken by a frame of its own, as a worker's wake-up or the caret's blink draws one). A
    // keystroke costs its own frame and the next, where what is drawn before the editor takes the edit.
    std::string typed;
    auto type60 = [&](const char* what) {
        std::vector<double> typing;
        for (int i = 0; i < 60; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Frame();
            const char* c = i % 2 ? "あ" : "a";
            io.AddInputCharactersUTF8(c);
            typed += c;
            double own = Frame();
            typing.push_back(own + Frame());
        }
        std::sort(typing.begin(), typing.end());
        std::string row = std::string(what) + ": a character typed in the middle (its frame and the next), ";
        Row((row + "median of 60").c_str(), typing[typing.size() / 2], 1.0);
        Row((row + "slowest of 60").c_str(), typing.back(), 2.0);
        return g_textBuffer.compare(middle, typed.size(), typed) == 0;
    };
    // First with the local rules off, then with their thousands of findings listed and marked.
    auto checkWith = [&](const LintSettings& settings) {
        CurrentScreen().prefs.lint = settings;
        RestartLocalChecks();
        Frame();
        while (LocalCheckRunning()) // the whole check of the manuscript, on its worker
            Frame();
        Frame();
    };
    LintSettings off = DefaultLintSettings();
    std::fill(off.on.begin(), off.on.end(), false);
    checkWith(off);
    if (!type60("1 MiB, local rules off")) {
        std::fprintf(stderr, "the typed characters did not land in the middle of the manuscript\n");
        return 1;
    }
    checkWith(DefaultLintSettings());
    if (LocalFindings().size() < 3000) {
        std::fprintf(stderr, "only %zu local findings, not thousands\n", LocalFindings().size());
        return 1;
    }
    char withFindings[64];
    std::snprintf(withFindings, sizeof withFindings, "1 MiB, %zu local findings", LocalFindings().size());
    if (!type60(withFindings)) {
        std::fprintf(stderr, "the typed characters did not land in the middle of the manuscript\n");
        return 1;
    }

    // Idle: nothing changes but the caret's blink.
    double idle = 0.0;
    const int frames = 200;
    for (int i = 0; i < frames; ++i)
        idle += Frame();
    Row("1 MiB: an idle frame, editor focused (mean of 200)", idle / frames, 1.0);

    // The suggestions check's list beside it: 30 suggestions, each marked in the manuscript and found again after
    // every edit.
    CurrentScreen().prefs.mode = CheckMode::Suggestions;
    const char* phrases[] = {"名前はまだ無い", "見当がつかぬ", "薄暗いじめじめ", "記憶している", "泣いていた事", "生れたか"};
    std::string listing = "{\"summary\": \"読みやすい文章です。\", \"suggestions\": [";
    for (int i = 0; i < 30; ++i)
        listing += std::string(i ? "," : "") + "{\"category\": \"表現\", \"original\": \"" + phrases[i % 6] +
                   "\", \"replacement\": \"別の言い方\", \"reason\": \"理由 " + std::to_string(i) + "\"}";
    FeedSuggestionList(listing + "]}", true);
    for (int i = 0; i < 5; ++i)
        Frame();
    if (SuggestionCount() != 30 || SuggestionMarks().size() != 30) {
        std::fprintf(stderr, "the suggestions were not all listed and found\n");
        return 1;
    }
    if (!type60("1 MiB, 30 suggestions listed (and the local findings)")) {
        std::fprintf(stderr, "the typed characters did not land in the middle of the manuscript\n");
        return 1;
    }
    CurrentScreen().prefs.mode = CheckMode::Advice;

    // Local findings: 5,000 dotted marks, all on the rows in view (one code point each, several on each).
    TextViewSelect(ManuscriptView(), 0, 0);
    for (int i = 0; i < 5; ++i)
        Frame();
    std::vector<TextMark> marks;
    const size_t marked = 1200; // code points from the top: what the editor shows at this size
    for (size_t at = 0, n = 0; marks.size() < 5000; n = (n + 1) % marked, at = n == 0 ? 0 : at) {
        size_t end = at + 1;
        while (end < g_textBuffer.size() && (static_cast<unsigned char>(g_textBuffer[end]) & 0xC0) == 0x80)
            ++end;
        marks.push_back({at, end, 0, 0, IM_COL32(230, 170, 60, 255), true, false, 1 << 24});
        at = end;
    }
    double marksTotal = 0.0;
    for (int i = 0; i < frames; ++i) {
        double start = CpuMs();
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("marks", nullptr, ImGuiWindowFlags_NoDecoration);
        DrawManuscriptEditor(ImVec2(640.0f, -FLT_MIN), marks);
        ImGui::End();
        ImGui::Render();
        marksTotal += CpuMs() - start;
    }
    Row("1 MiB: a frame with 5,000 dotted marks on the rows in view (mean of 200)", marksTotal / frames, 1.0);

    // The find bar open over the same manuscript, a search with a match in every line: typing and idling as above.
    auto press = [&](ImGuiKey key, std::initializer_list<ImGuiKey> modifiers) {
        for (ImGuiKey m : modifiers)
            io.AddKeyEvent(m, true);
        io.AddKeyEvent(key, true);
        double ms = Frame();
        io.AddKeyEvent(key, false);
        for (ImGuiKey m : modifiers)
            io.AddKeyEvent(m, false);
        return ms + Frame();
    };
    press(ImGuiKey_H, {ImGuiMod_Ctrl});
    io.AddInputCharactersUTF8("名前");
    Frame();
    press(ImGuiKey_Tab, {});
    io.AddInputCharactersUTF8("お名前");
    Frame();
    io.AddMousePosEvent(300.0f, 500.0f); // into the editor, the bar staying open
    Frame();
    io.AddMouseButtonEvent(0, true);
    Frame();
    io.AddMouseButtonEvent(0, false);
    Frame();
    TextViewSelect(ManuscriptView(), middle, middle);
    typed.clear();
    if (!type60("1 MiB, find bar open (and the local findings)")) {
        std::fprintf(stderr, "the typed characters did not land in the middle of the manuscript\n");
        return 1;
    }
    idle = 0.0;
    for (int i = 0; i < frames; ++i)
        idle += Frame();
    Row("1 MiB, find bar open: an idle frame, editor focused (mean of 200)", idle / frames, 1.0);

    // Replace all: 1,000 matches in a 1 MiB manuscript, one undo step; the frame of the keys and the next.
    g_textBuffer.clear();
    const size_t every = (1u << 20) / (line.size() + 9) / 1000; // lines apart, so the 1,000 spread over the text
    for (size_t n = 0; g_textBuffer.size() + line.size() + 9 <= (1u << 20); ++n)
        g_textBuffer += (n % every == 0 && n / every < 1000 ? "サーバ" : "") + line;
    TextViewSync(ManuscriptView(), g_textBuffer, 0); // written here, not through the editor
    Frame();
    press(ImGuiKey_H, {ImGuiMod_Ctrl});
    press(ImGuiKey_A, {ImGuiMod_Ctrl});
    io.AddInputCharactersUTF8("サーバ");
    Frame();
    press(ImGuiKey_Tab, {});
    press(ImGuiKey_A, {ImGuiMod_Ctrl});
    io.AddInputCharactersUTF8("サーバー");
    Frame();
    const std::string before = g_textBuffer;
    double replaceAll = press(ImGuiKey_Enter, {ImGuiMod_Ctrl, ImGuiMod_Alt});
    size_t replaced = 0;
    for (size_t at = g_textBuffer.find("サーバー"); at != std::string::npos; at = g_textBuffer.find("サーバー", at + 1))
        ++replaced;
    if (replaced != 1000) {
        std::fprintf(stderr, "replace all replaced %zu matches, not 1,000\n", replaced);
        return 1;
    }
    Row("1 MiB: replace all of 1,000 matches (the frame of Ctrl+Alt+Enter and the next)", replaceAll, 20.0);
    double undo = press(ImGuiKey_Z, {ImGuiMod_Ctrl});
    if (g_textBuffer != before) {
        std::fprintf(stderr, "one undo did not give the manuscript back\n");
        return 1;
    }
    Row("1 MiB: its undo, one Ctrl+Z (the frame and the next)", undo, 20.0);
    press(ImGuiKey_Escape, {});

    // Typing with the change view open beside the editor: each edit's diff is made again on the worker.
    if (!ChangeViewFirstShown(line))
        return 1;
    ManuscriptView().focus = true; // the keyboard back in the editor
    Frame();
    middle = g_textBuffer.rfind('\n', g_textBuffer.size() / 2) + 1;
    TextViewSelect(ManuscriptView(), middle, middle);
    typed.clear();
    if (!type60("1 MiB, change view open with 1,000 changes")) {
        std::fprintf(stderr, "the typed characters did not land in the middle of the manuscript\n");
        return 1;
    }
    auto paused = std::chrono::steady_clock::now(); // the typing paused: the view follows within moments
    while (!ChangesCurrent() && std::chrono::steady_clock::now() - paused < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frame();
    }
    if (!ChangesCurrent() || LastChanges()->changes.size() < 1000) {
        std::fprintf(stderr, "the change view did not follow the typing\n");
        return 1;
    }

    FinishFiles();
    ImGui::DestroyContext();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    ExitIfChecksRunning(); // as the shell does: a local check of the manuscript may still be running
}
