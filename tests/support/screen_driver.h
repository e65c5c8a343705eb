#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include "screen/state/screen_state.h"

#include <chrono>
#include <functional>
#include <string>

// Drives the real screen on a real Dear ImGui context with no window: frames, mouse and keyboard in, and
// what the last frame declared out (item rectangles by label, the texts it drew).
class ScreenDriver {
public:
    ScreenDriver();
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    void Frame();
    bool HasItem(const std::string& label) const;
    ImRect ItemRect(const std::string& label) const; // fails the test when the last frame had no such item
    bool ItemDisabled(const std::string& label) const;
    const std::string& Texts() const { return texts_; } // every text the last frame drew, in order

    void Click(const std::string& label);
    void ClickAt(ImVec2 position);
    void Type(const char* utf8);
    void Press(ImGuiKey key, ImGuiKey modifier = ImGuiKey_None);

    // Draws frames until `condition` holds; false when the deadline passes first.
    bool FramesUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

    ScreenState& State() { return state_; }

private:
    ScreenState state_; // the screen's own, made current with the context
    ImGuiContext* context_;
    std::string texts_;
};
