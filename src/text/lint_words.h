// Word classes for the lint rules that need them, from MeCab with the IPADIC dictionary.
// Without a dictionary those rules are off; everything else runs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LintWord
{
    size_t begin = 0, end = 0; // bytes of the text given to SplitLintWords
    std::string pos;           // 名詞, 動詞, 助詞 ...
    std::string pos1;          // 格助詞, 自立, 接尾 ...
    std::string conjType;      // 一段, カ変・クル ... or *
    std::string conjForm;      // 未然形 ... or *
    std::string base;          // dictionary form
};

// Pieces of text with their words (positions within the piece): those of the paragraph split last, and those of
// the one being split now, which become the kept ones once it is done.
struct LintWordMemo
{
    struct Piece
    {
        std::string text;
        std::vector<LintWord> words;
    };
    std::vector<Piece> kept, fresh;
};

// Loads the dictionary in `folder` (sys.dic, matrix.bin, char.bin, unk.dic, dicrc). Safe to call again: a loaded
// dictionary stays. On failure `notice` gets one line for the writer.
bool OpenLintWords(const std::string& folder, std::string* notice);
bool LintWordsReady();
// Thread-safe once opened: the UI thread and a worker may split at the same time.
std::vector<LintWord> SplitLintWords(std::string_view text);

// Where this platform's build keeps the dictionary: Debian's IPADIC folder, or `ipadic` beside the Windows exe.
std::string LintDictionaryFolder();
