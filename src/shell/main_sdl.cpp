// Brevita Article Proofreading on Linux: SDL2 window, OpenGL 3 rendering.
#include "display_scale.h"
#include "file_dialog_portal.h"
#include "fonts.h"
#include "frame_pacing.h"
#include "ini_file.h"

#include "client/api_key.h"
#include "client/app_dirs.h"
#include "client/no_dumps.h"
#include "screen/state/check_worker.h"
#include "screen/actions/manuscript_files.h"
#include "screen/main_window.h"
#include "screen/actions/suggestion_findings.h"
#include "screen/leaves/text_view.h"
#include "screen/leaves/style.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#ifdef BREVITA_BENCH_PROBES
#include <ctime>
#endif

static const char kWindowTitle[] = "Brevita Article Proofreading (Rev2)";

static Uint32 g_checkFinishedEvent = 0;

// Runs on the worker thread: SDL_PushEvent is safe from any thread.
static void WakeUpFrameLoop()
{
    SDL_Event event{};
    event.type = g_checkFinishedEvent;
    SDL_PushEvent(&event);
}

#ifdef BREVITA_BENCH_PROBES
// The benchmark's view of the screen: when a frame showing something new reached the display, and when that
// frame began.
static long long Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void Probe(const char* what, const std::string& detail = "", long long at = Now())
{
    std::fprintf(stderr, "probe %lld %s %s\n", at, what, detail.substr(0, 60).c_str());
}
#endif

// The window's first size grows with the scale, as far as the display's free area allows.
static void WindowSizeForScale(float scale, int& width, int& height)
{
    width = static_cast<int>(1280 * scale);
    height = static_cast<int>(800 * scale);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 200 && usable.h > 200) {
        width = SDL_min(width, usable.w - 100);
        height = SDL_min(height, usable.h - 100);
    }
}

// The window as the desktop portal names it, so its dialog stays above this window; empty on Wayland.
static std::string PortalParentWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    char handle[32];
    std::snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    return handle;
}

static int Fail(const char* what)
{
    std::fprintf(stderr, "BrevitaProof: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

int main(int argc, char** argv)
{
    KeepOutOfCrashDumps(); // before the key is read
    // The stored key is shown in the settings dialog; a longer one is cut to the field's 255 bytes.
    std::string storedKey = GetApiKey();
    if (!storedKey.empty())
        SetApiKeyBuffer(storedKey);

    // Window and GL context: without them there is nothing to draw on, so the run ends with code 1.
    setenv("SDL_VIDEO_X11_WMCLASS", "BrevitaProofApp", 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "BrevitaProof: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n");
        return 1;
    }
    // The fonts take a good part of start-up (a 20 MB collection to read and open): they load on a second core while
    // the window and its GL context are made. Nothing else touches the GUI context until this is done (the future
    // also waits for it on an early return).
    ScreenState screen; // the screen's one state, for as long as the window lives
    std::future<void> screenReady = std::async(std::launch::async, [&screen] {
        CreateScreenContext(screen);
        LoadFonts();
    });
    // Compositions longer than SDL_TEXTEDITING's 32 bytes come whole, as SDL_TEXTEDITING_EXT.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        return Fail("cannot start the video system (is there a display?)");
    // With no display SDL falls back to drawing off screen: a window nobody can see is no window.
    if (!std::getenv("SDL_VIDEODRIVER") && SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0) {
        SDL_SetError("no display could be reached");
        return Fail("cannot open a window");
    }
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1"); // the input method's own candidate window, placed at the caret
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    float scale = DisplayScale();
    int windowWidth = 0, windowHeight = 0;
    WindowSizeForScale(scale, windowWidth, windowHeight);
    SDL_Window* window = SDL_CreateWindow(kWindowTitle, 100, 100, windowWidth, windowHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window)
        return Fail("cannot create the window");
    SDL_GLContext glContext = SDL_GL_CreateContext(window);
    if (!glContext)
        return Fail("cannot create the OpenGL 3 context");
    SDL_GL_MakeCurrent(window, glContext);
    SDL_GL_SetSwapInterval(1); // vsync where the display offers it
    g_checkFinishedEvent = SDL_RegisterEvents(1);

    SDL_ShowWindow(window);

    screenReady.get();
    // imgui.ini lives with the key (app_dirs.h), written owner-only by us (ini_file.h).
    std::string iniPath = IniFilePath();
    MakePrivateDirs(CurrentAppDirs().config);
    LoadIniFile(iniPath);
    StartFiles(argc > 1 ? argv[1] : nullptr);
    SetUiScale(scale);
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 130");
    SetCheckWakeUp(WakeUpFrameLoop);
    // The desktop's file chooser where a portal answers; BREVITA_FILE_CHOOSER=window keeps to the window's own.
    const char* chooser = std::getenv("BREVITA_FILE_CHOOSER");
    if (!chooser || std::strcmp(chooser, "window") != 0) {
        SetPortalParentWindow(PortalParentWindow(window));
        SetPortalWakeUp(WakeUpFrameLoop);
        SetAsyncFileDialog(StartPortalFileDialog, PollPortalFileDialog);
    }

    bool done = false;
    while (!done) {
        // Sleep until something can change what the window shows; a hidden or minimised window draws nothing.
        bool hidden = SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED);
        int wait = hidden ? -1 : MillisecondsUntilNextFrame();
        SDL_Event event;
        bool got = wait < 0 ? SDL_WaitEvent(&event) : wait == 0 ? SDL_PollEvent(&event)
                                                                : SDL_WaitEventTimeout(&event, wait);
        for (; got; got = SDL_PollEvent(&event)) {
            // A press counts where it happens: a pointer that jumped (warped, or a tablet) sends no motion first.
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                ImGui::GetIO().AddMousePosEvent(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            ImGui_ImplSDL2_ProcessEvent(&event);
            // Dear ImGui's backend passes on only committed text: the editor shows the composition itself.
            if (event.type == SDL_TEXTEDITING) {
                SetTextComposition(event.edit.text, event.edit.start, event.edit.length);
            } else if (event.type == SDL_TEXTEDITING_EXT) {
                SetTextComposition(event.editExt.text, event.editExt.start, event.editExt.length);
                SDL_free(event.editExt.text);
            } else if (event.type == SDL_TEXTINPUT) {
                SetTextComposition("", 0, 0);
            }
            InputArrived();
            if (event.type == SDL_DROPFILE) {
                OpenDroppedFile(event.drop.file);
                SDL_free(event.drop.file);
            }
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                done = FilesMayClose(); // else it asks first: the edits have nowhere else to go
        }
        if (FilesCloseApproved())
            done = true;
        if (done)
            continue;
        if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
            HandOverDraft(); // no frame comes until it shows again
            continue;
        }

#ifdef BREVITA_BENCH_PROBES
        long long frameBegan = Now();
#endif
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        DrawMainWindow(screen);
        ImGui::Render();
        SaveIniFileWhenAsked(iniPath);
        static std::string title = kWindowTitle;
        if (WindowTitle() != title)
            SDL_SetWindowTitle(window, (title = WindowTitle()).c_str());

        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
        FrameDrawn();
#ifdef BREVITA_BENCH_PROBES
        static std::string shown;
        glFinish();
        if (ImGui::GetFrameCount() == 1)
            Probe("first-frame");
        static size_t suggestions = 0;
        if (SuggestionCount() != suggestions)
            Probe("suggestions", std::to_string(suggestions = SuggestionCount()));
        if (shown != g_feedbackBuffer) {
            Probe("advice-frame-began", g_feedbackBuffer, frameBegan);
            Probe("advice", shown = g_feedbackBuffer);
        }
#endif
    }

    StopPortalFileDialog(); // a desktop dialog still up is closed with the window
    FinishFiles(); // the draft, written a last time
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    SaveIniFile(iniPath);
    ImGui::DestroyContext();

    ExitIfChecksRunning();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
