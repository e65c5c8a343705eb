// Reading a streamed suggestion list: the reader is handed the whole text so far at every event, so it must read only
// the new bytes. Feeds replies of 1 and 4 MiB in small events and prints one table row; the time per MiB should not
// grow with the reply's length.
#include "text/suggestions.h"

#include <chrono>
#include <cstdio>
#include <string>

static std::string Reply(size_t size)
{
    std::string text = "{\"summary\":\"";
    while (text.size() < size / 8)
        text += "全体に読みやすい文章です。\\n- 「以外と」は\\u300C意外と\\u300Dの誤り \\uD842\\uDFB7\\n";
    text += "\",\"suggestions\":[";
    for (int n = 0; text.size() < size; ++n)
        text += std::string(n ? "," : "") + "{\"category\":\"誤字脱字\",\"original\":\"以外と簡単" + std::to_string(n) +
                "\",\"replacement\":\"意外と簡単\",\"reason\":\"「意外」が正しい表記です。\\\"引用\\\"\"}";
    return text + "]}";
}

// Milliseconds to read `reply` handed over in events of `step` bytes.
static double Read(const std::string& reply, size_t step, size_t* items)
{
    auto start = std::chrono::steady_clock::now();
    SuggestionStream stream;
    std::string soFar;
    for (size_t at = 0; at < reply.size(); at += step) {
        soFar.append(reply, at, step);
        FeedSuggestionText(stream, soFar);
    }
    FinishSuggestionText(stream, false);
    *items = stream.suggestions.size();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int main()
{
    size_t smallItems = 0, largeItems = 0;
    std::string small = Reply(1 << 20), large = Reply(4 << 20);
    double smallMs = 1e9, largeMs = 1e9;
    for (int run = 0; run < 5; ++run) { // the best of five: the machine may be shared
        smallMs = std::min(smallMs, Read(small, 64, &smallItems));
        largeMs = std::min(largeMs, Read(large, 64, &largeItems));
    }
    double ratio = (largeMs / 4) / smallMs;
    std::printf("| stream a reply in 64-byte events (%zu / %zu items) | 1 MiB %.1f ms, 4 MiB %.1f ms: %.2f× per MiB | "
                "linear (≤ 1.5×) | %s |\n",
                smallItems, largeItems, smallMs, largeMs, ratio, ratio <= 1.5 ? "yes" : "no");
    return 0;
}
