// Time of a team's dictionary of 1,000 rules on a 1 MiB manuscript: the whole check (the worker's share) and the
// paragraph being edited (the UI thread's share). CPU milliseconds of the checking thread, median of several runs.
// Prints table rows: | what | value | goal | yes/no |
#include "text/lint/dictionary.h"

#include "cpu_time.h"

#include <cstdio>

// A made-up katakana word, different for each n.
static std::string Word(unsigned n)
{
    static const char* const kana[] = {"サ", "ー", "バ", "ネ", "ッ", "ト", "ワ", "ク", "デ", "ィ", "フ", "ォ", "ル",
                                       "ア", "プ", "リ", "ケ", "シ", "ョ", "ン", "コ", "ピ", "ュ", "タ"};
    std::string word = "ス";
    for (int i = 0; i < 4 || n; ++i, n /= 24)
        word += kana[n % 24];
    return word;
}

int main(int argc, char** argv)
{
    std::string sample = ReadSamples(argc, argv);
    if (sample.size() < 2) {
        std::fprintf(stderr, "usage: dictionary_speed SAMPLE.md...\n");
        return 2;
    }
    // 1,000 rules as a team's file has them: plain spellings, words in any case and width, regular expressions.
    std::string yaml = "version: 1\nrules:\n";
    for (unsigned i = 0; i < 1000; ++i) {
        if (i % 10 < 5)
            yaml += "  - expected: " + Word(i) + "\n    pattern: " + Word(i + 5000) + "\n";
        else if (i % 10 < 8)
            yaml += "  - expected: Name" + std::to_string(i) + "x\n";
        else
            yaml += "  - expected: " + Word(i) + "ー\n    pattern: /" + Word(i) + "(?!ー)/\n";
    }
    Dictionary dictionary;
    std::string error;
    double loadStart = CpuMilliseconds();
    if (!LoadDictionary(yaml, "bench.yml", nullptr, &dictionary, &error)) {
        std::fprintf(stderr, "dictionary_speed: %s\n", error.c_str());
        return 1;
    }
    double load = CpuMilliseconds() - loadStart;
    // The manuscript: the samples with a few of the rules' words planted, repeated up to 1 MiB.
    sample += "この" + Word(5003) + "と" + Word(8) + "、name12xの話です。\n";
    std::string text;
    while (text.size() + sample.size() <= (1u << 20))
        text += sample;

    std::vector<double> whole;
    size_t findings = 0;
    for (int i = 0; i < 5; i++) {
        double start = CpuMilliseconds();
        findings = CheckDictionary(dictionary, text).size();
        whole.push_back(CpuMilliseconds() - start);
    }
    // The longest paragraph (line) of the samples, as when the writer types in it.
    std::string paragraph;
    for (size_t b = 0, e; b < sample.size(); b = e + 1) {
        e = std::min(sample.find('\n', b), sample.size());
        if (e - b > paragraph.size())
            paragraph = sample.substr(b, e - b);
    }
    std::vector<double> edited;
    for (int i = 0; i < 200; i++) {
        double start = CpuMilliseconds();
        CheckDictionary(dictionary, paragraph);
        edited.push_back(CpuMilliseconds() - start);
    }
    std::printf("| team dictionary, 1,000 rules: loading with specs and JIT, CPU | %.0f ms |  | yes |\n", load);
    std::printf("| team dictionary, 1,000 rules, whole %zu KiB manuscript, CPU | %.0f ms (%zu findings) | ≤ 300 ms | %s |\n",
                text.size() >> 10, Median(whole), findings, Median(whole) <= 300 ? "yes" : "no");
    std::printf("| team dictionary, 1,000 rules, the paragraph being edited (%zu bytes), CPU | %.3f ms | ≤ 2 ms | %s |\n",
                paragraph.size(), Median(edited), Median(edited) <= 2 ? "yes" : "no");
}
