// CPU time of one frame of the screen (Dear ImGui's part: declare and build the draw lists), with long
// manuscripts in the editor.
#include "screen/state/screen_state.h"
#include "screen/main_window.h"
#include "screen/state/check_worker.h"

#include <imgui.h>

#include <cstdio>
#include <ctime>

static void Frame()
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    DrawMainWindow(CurrentScreen());
    ImGui::Render();
}

static double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

int main()
{
    ScreenState screen; // the screen's one state, as the shell owns it
    CreateScreenContext(screen);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(1280, 800);
    const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n";
    for (size_t size : {64u << 10, 1u << 20, 4u << 20}) {
        g_textBuffer.clear();
        while (g_textBuffer.size() + line.size() <= size)
            g_textBuffer += line;
        for (bool editing : {false, true}) {
            // Editing: a click into the editor makes it the active field, as when the writer types.
            io.AddMousePosEvent(editing ? 300.0f : 5.0f, editing ? 400.0f : 5.0f);
            Frame();
            io.AddMouseButtonEvent(0, true);
            Frame();
            io.AddMouseButtonEvent(0, false);
            for (int i = 0; i < 5; ++i) // settle: glyphs, layout
                Frame();
            const int frames = 100;
            double start = CpuSeconds();
            for (int i = 0; i < frames; ++i)
                Frame();
            std::printf("%zu %s %.4f\n", size, editing ? "editing" : "idle", (CpuSeconds() - start) / frames * 1000.0);
        }
    }
    ImGui::DestroyContext();
    WaitForLocalWorkers(); // a whole local check may still run: it must end before the tables it reads go
}
