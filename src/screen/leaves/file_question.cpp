/*
 * Draws one question with its row of answer buttons and reports the answer for the current frame.
 * It keeps no state: a clicked button wins over the keys, and Enter is looked at before Escape.
 */
#include "file_question.h"

#include <imgui.h>

int DrawFileQuestion(const std::string& message, const std::string& detail, std::initializer_list<const char*> answers,
                     int enterAnswer, int escapeAnswer)
{
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 36.0f);
    ImGui::TextUnformatted(message.c_str());
    if (!detail.empty())
        ImGui::TextDisabled("%s", detail.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    int answer = -1, index = 0;
    for (const char* label : answers) {
        if (index > 0)
            ImGui::SameLine();
        // No early return here, so the remaining buttons are still drawn on the frame of the
        // click.
        if (ImGui::Button(label))
            answer = index;
        index++;
    }
    if (answer != -1)
        return answer;
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_C))
        ImGui::SetClipboardText((message + (detail.empty() ? "" : "\n" + detail)).c_str());
    // Key repeat is off, so a key already held down when the question appears does not answer it
    // by repeating.
    if (enterAnswer >= 0 && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        return enterAnswer;
    if (escapeAnswer >= 0 && ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        return escapeAnswer;
    return -1;
}
