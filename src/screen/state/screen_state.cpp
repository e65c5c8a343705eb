/*
 * Keeps the pointer to the current screen state beside the text buffers that live outside it, and
 * replaces the manuscript in buffer and editor document together.
 */
#include "screen_state.h"

#include "screen/leaves/texts.h"

#include <algorithm>
#include <cstring>

std::string g_textBuffer;
std::string g_feedbackBuffer = kWelcomeText;
char g_apiKeyBuffer[256];

static ScreenState* g_screen = nullptr;

ScreenState& CurrentScreen()
{
    IM_ASSERT(g_screen && "no screen state: CreateScreenContext first");
    return *g_screen;
}

void SetCurrentScreen(ScreenState* state)
{
    g_screen = state;
}

TextViewState& ManuscriptView()
{
    return CurrentScreen().manuscript.view;
}

void SetManuscriptText(std::string text)
{
    g_textBuffer = std::move(text);
    TextViewSync(ManuscriptView(), g_textBuffer, 0);
}

void SetApiKeyBuffer(const std::string& key)
{
    size_t length = std::min(key.size(), sizeof g_apiKeyBuffer - 1);
    std::memcpy(g_apiKeyBuffer, key.data(), length);
    // Zeroes the whole tail, so nothing of a longer earlier key remains; a 300-byte key is cut to
    // 255, leaving one byte for the terminator.
    std::memset(g_apiKeyBuffer + length, 0, sizeof g_apiKeyBuffer - length);
}
