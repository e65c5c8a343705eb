// MeCab behind SplitLintWords: one model shared by every thread, a lattice per call.
#include "text/lint_words.h"

#include <atomic>
#include <memory>
#include <mutex>

// On Windows MeCab is linked in, not a DLL: its header declares calls without dllimport only under this name.
#define DLL_EXPORT
#include <mecab.h>
#undef DLL_EXPORT

static std::mutex g_OpenLock;
static std::unique_ptr<MeCab::Model> g_Model;
static std::atomic<bool> g_Ready{false};

bool OpenLintWords(const std::string& folder, std::string* notice)
{
    std::lock_guard<std::mutex> lock(g_OpenLock);
    if (g_Ready)
        return true;
    // The dictionary's own dicrc serves as the resource file, so no system mecabrc is read.
    std::string rc = folder + "/dicrc";
    const char* argv[] = {"mecab", "-r", rc.c_str(), "-d", folder.c_str()};
    MeCab::Model* model = MeCab::createModel(5, const_cast<char**>(argv));
    if (!model) {
        if (notice)
            *notice = "辞書が見つからないため、品詞を使うルールは無効です（" + folder + "）";
        return false;
    }
    g_Model.reset(model);
    g_Ready = true;
    return true;
}

bool LintWordsReady()
{
    return g_Ready;
}

// The first seven comma-separated fields of a MeCab feature string: class, three subclasses, conjugation type and
// form, dictionary form.
static void Fields(const char* feature, LintWord* w)
{
    std::string* out[7] = {&w->pos, &w->pos1, nullptr, nullptr, &w->conjType, &w->conjForm, &w->base};
    const char* p = feature;
    for (int n = 0; n < 7 && *p; n++) {
        const char* e = p;
        while (*e && *e != ',')
            e++;
        if (out[n])
            out[n]->assign(p, e);
        p = *e ? e + 1 : e;
    }
}

std::vector<LintWord> SplitLintWords(std::string_view text)
{
    std::vector<LintWord> words;
    if (!g_Ready || text.empty())
        return words;
    // One tagger and lattice per thread, kept: making them for each sentence cost as much as the parse.
    thread_local std::unique_ptr<MeCab::Tagger> tagger;
    thread_local std::unique_ptr<MeCab::Lattice> lattice;
    if (!tagger) {
        tagger.reset(g_Model->createTagger());
        lattice.reset(g_Model->createLattice());
    }
    if (!tagger || !lattice)
        return words;
    lattice->set_sentence(text.data(), text.size());
    if (!tagger->parse(lattice.get()))
        return words;
    for (const MeCab::Node* node = lattice->bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        LintWord w;
        w.begin = size_t(node->surface - text.data());
        w.end = w.begin + node->length;
        Fields(node->feature, &w);
        words.push_back(std::move(w));
    }
    return words;
}
