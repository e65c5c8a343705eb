/*
 * Carries Dear ImGui's settings between memory and a file; once loading has cleared IniFilename,
 * the library only raises WantSaveIniSettings and the writing is done here.
 */
#include "ini_file.h"

#include "client/manuscript_file.h"
#include "client/private_file.h"

#include <imgui.h>

void LoadIniFile(const std::string& path)
{
    ImGui::GetIO().IniFilename = nullptr;
    std::string bytes;
    if (ReadRegularFile(path, 1 << 20, bytes) == 0)
        ImGui::LoadIniSettingsFromMemory(bytes.data(), bytes.size());
}

void SaveIniFile(const std::string& path)
{
    size_t size = 0;
    const char* settings = ImGui::SaveIniSettingsToMemory(&size);
    // With no IniFilename the library never clears this itself, and SaveIniFileWhenAsked would
    // write every frame.
    ImGui::GetIO().WantSaveIniSettings = false;
    SaveSettingsFile(path, std::string(settings, size)); // a failure loses window positions, never the text
}

void SaveIniFileWhenAsked(const std::string& path)
{
    if (ImGui::GetIO().WantSaveIniSettings)
        SaveIniFile(path);
}
