#include "screen_driver.h"

#include "screen/state/check_worker.h"
#include "screen/main_window.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

struct Item {
    ImRect rect;
    bool disabled = false;
};
std::map<ImGuiID, Item> g_added;        // this frame's items by ID
std::map<std::string, Item> g_byLabel;  // ... and by label, for those that have one

} // namespace

// Dear ImGui's test-engine hooks (this test build has them switched on).
void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* data)
{
    g_added[id] = {bb, data && (data->ItemFlags & ImGuiItemFlags_Disabled)};
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags)
{
    auto it = g_added.find(id);
    if (label && it != g_added.end())
        g_byLabel[label] = it->second;
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID)
{
    return nullptr;
}

ScreenDriver::ScreenDriver()
{
    CreateScreenContext(state_);
    context_ = ImGui::GetCurrentContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(1280, 800);
    context_->TestEngineHookItems = true;
    Frame();
}

ScreenDriver::~ScreenDriver()
{
    ImGui::DestroyContext(context_);
    // The screen's worker threads (a whole local check, a model listing) end on their own; the test process must
    // not end under them, as the program ends at once instead (ExitIfChecksRunning).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (WorkersAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void ScreenDriver::Frame()
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    g_added.clear();
    g_byLabel.clear();
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    TextViewSync(ManuscriptView(), g_textBuffer, 0); // the tests write g_textBuffer as they please
    DrawMainWindow(state_);
    texts_ = context_->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
}

bool ScreenDriver::HasItem(const std::string& label) const
{
    return g_byLabel.count(label) != 0;
}

ImRect ScreenDriver::ItemRect(const std::string& label) const
{
    auto it = g_byLabel.find(label);
    EXPECT_NE(it, g_byLabel.end()) << "no item '" << label << "' in the last frame";
    return it == g_byLabel.end() ? ImRect() : it->second.rect;
}

bool ScreenDriver::ItemDisabled(const std::string& label) const
{
    auto it = g_byLabel.find(label);
    return it != g_byLabel.end() && it->second.disabled;
}

void ScreenDriver::ClickAt(ImVec2 position)
{
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(position.x, position.y);
    Frame();
    io.AddMouseButtonEvent(0, true);
    Frame();
    io.AddMouseButtonEvent(0, false);
    Frame();
}

void ScreenDriver::Click(const std::string& label)
{
    // A window that just appeared is measured and placed over its first frames: let it settle.
    Frame();
    Frame();
    ClickAt(ItemRect(label).GetCenter());
}

void ScreenDriver::Type(const char* utf8)
{
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    Frame();
}

void ScreenDriver::Press(ImGuiKey key, ImGuiKey modifier)
{
    ImGuiIO& io = ImGui::GetIO();
    if (modifier != ImGuiKey_None)
        io.AddKeyEvent(modifier, true);
    io.AddKeyEvent(key, true);
    Frame();
    io.AddKeyEvent(key, false);
    if (modifier != ImGuiKey_None)
        io.AddKeyEvent(modifier, false);
    Frame();
}

bool ScreenDriver::FramesUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frame();
    }
    return true;
}
