#include "buffers.h"

#include "texts.h"

#include <cstring>

std::string g_textBuffer;
std::string g_feedbackBuffer = kWelcomeText;
char g_apiKeyBuffer[256];

void SetApiKeyBuffer(const std::string& key)
{
    size_t length = std::min(key.size(), sizeof g_apiKeyBuffer - 1);
    std::memcpy(g_apiKeyBuffer, key.data(), length);
    std::memset(g_apiKeyBuffer + length, 0, sizeof g_apiKeyBuffer - length);
}
