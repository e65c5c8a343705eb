// Word splitting from threads that come and go, as the screen's whole checks do: each runs on a thread of its own
// that then ends, while the UI thread splits paragraphs. Built for Linux and for Windows (run under Wine, where a
// tagger kept in thread-local storage crashed as its thread ended).
#include "text/lint_words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

static bool SameWords(const std::vector<LintWord>& a, const std::vector<LintWord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].begin != b[i].begin || a[i].end != b[i].end || a[i].pos != b[i].pos || a[i].pos1 != b[i].pos1 ||
            a[i].conjType != b[i].conjType || a[i].conjForm != b[i].conjForm || a[i].base != b[i].base)
            return false;
    return true;
}

TEST(LintWords, ThreadsThatComeAndGoSplitAsOneThreadAlone)
{
    const char* folder = std::getenv("BREVITA_TEST_IPADIC"); // the Windows test's: the exe has no ipadic beside it
    std::string notice;
    ASSERT_TRUE(OpenLintWords(folder ? folder : LintDictionaryFolder(), &notice)) << notice;
    const std::vector<std::string> sentences = {
        "窓から富士山が見れる席に座りました。",
        "この魚は食べれる。",
        "店の看板にはｶﾌｪと書かれていました。",
        "その日の午後は駅の近くにある大きな公園を散歩しながら季節の花や木々の様子を眺めた。",
        "𠮷野家で牛丼を食べました。English words, too.",
        "",
    };
    std::vector<std::vector<LintWord>> alone;
    for (const std::string& s : sentences)
        alone.push_back(SplitLintWords(s));
    ASSERT_GT(alone[0].size(), 5u);
    ASSERT_GT(alone[1].size(), 4u);
    EXPECT_EQ(alone[1][3].base, "食べる"); // この|魚|は|食べ|れる: the split the ら抜き rule reads
    std::atomic<int> wrong{0};
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 12; ++t) // more at once than the lattices kept spare
            threads.emplace_back([&, t] {
                for (size_t k = 0; k < 40; ++k) {
                    size_t i = (t + k) % sentences.size();
                    if (!SameWords(SplitLintWords(sentences[i]), alone[i]))
                        ++wrong;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(wrong, 0);
}
