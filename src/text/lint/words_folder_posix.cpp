/*
 * Hands back a dictionary folder fixed when the program is built.
 */
#include "text/lint_words.h"

std::string LintDictionaryFolder()
{
    return BREVITA_MECAB_DICTIONARY;
}
