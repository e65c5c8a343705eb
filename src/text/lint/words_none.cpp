// A build without MeCab: the word-class rules stay off and say so once.
#include "text/lint_words.h"

bool OpenLintWords(const std::string&, std::string* notice)
{
    if (notice)
        *notice = "この版には形態素解析が入っていないため、品詞を使うルールは無効です";
    return false;
}

bool LintWordsReady()
{
    return false;
}

std::vector<LintWord> SplitLintWords(std::string_view)
{
    return {};
}
