// CPU time of rendering the advice's Markdown: the whole advice at once, and on every piece as it streams in
// (the advice view renders it again each time more text arrives).
#include "text/markdown.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

static double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

static volatile size_t g_sink; // keeps the renders from being optimised away

static const std::string kSection =
    "## 総評\n全体として読みやすい文章です。\nただし、**誤字**がいくつかあります。\n\n"
    "### 誤字・脱字\n1. 「名前わ」→「名前は」\n2. 「生れた」→「生まれた」\n   - 送り仮名の揺れ\n"
    "   - *常用漢字表*に合わせましょう\n\n> どこで生れたかとんと見当がつかぬ。\n\n"
    "| 原文 | 提案 |\n|---|---|\n| とんと | まったく |\n\n```text\n吾輩は猫である。\n```\n\n---\n"
    "詳しくは[表記の手引き](https://example.com/guide)を参照 &amp; `確認`してください。\n\n";

int main()
{
    const size_t piece = 200; // about what one streamed event carries
    for (size_t size : {4u << 10, 64u << 10}) {
        std::string advice;
        while (advice.size() + kSection.size() <= size)
            advice += kSection;
        double best = 1e9;
        for (int i = 0; i < 50; ++i) {
            double start = CpuSeconds();
            g_sink = RenderMarkdown(advice).text.size();
            best = std::min(best, CpuSeconds() - start);
        }
        double start = CpuSeconds();
        for (size_t end = piece; end < advice.size() + piece; end += piece)
            g_sink = RenderMarkdown(advice.substr(0, std::min(end, advice.size()))).text.size();
        double streamed = CpuSeconds() - start;
        std::printf("%zu %.4f %.4f\n", size, best * 1000.0, streamed * 1000.0);
    }
}
