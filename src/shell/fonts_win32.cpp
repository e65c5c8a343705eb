// Fonts on Windows, from the Windows Fonts directory.
#include "fonts.h"

#include <imgui.h>
#include <windows.h>

#include <string>

static bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LoadFonts()
{
    char directory[MAX_PATH];
    UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) // no path, or one that did not fit
        return;
    std::string fonts = std::string(directory, length) + "\\Fonts\\";
    ImGuiIO& io = ImGui::GetIO();
    // Meiryo is an optional feature outside Japanese Windows: fall back to Yu Gothic, then MS Gothic.
    ImFont* font = nullptr;
    for (const char* name : {"meiryo.ttc", "YuGothM.ttc", "msgothic.ttc"})
        if (!font && Exists(fonts + name))
            font = io.Fonts->AddFontFromFileTTF((fonts + name).c_str(), 18.0f);
    if (!font)
        return;
    ImFontConfig merge;
    merge.MergeMode = true;
    for (const char* name : {"seguisym.ttf", "seguiemj.ttf"}) // ⚙ 📝 🤖
        if (Exists(fonts + name))
            io.Fonts->AddFontFromFileTTF((fonts + name).c_str(), 18.0f, &merge);
}
