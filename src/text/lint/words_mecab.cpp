// MeCab behind SplitLintWords: one model and one tagger shared by every thread (its parse of a lattice is
// thread-safe), a lattice per call from a pool of spare ones.
//
// Nothing here is thread-local or freed at exit. A tagger in thread-local storage crashed the Windows build: MinGW
// may free a thread's emulated TLS before it runs that thread's thread_local destructors. And a worker may still be
// splitting while `main` returns, so the model outlives static destruction.
#include "text/lint_words.h"

#include <atomic>
#include <mutex>

// On Windows MeCab is linked in, not a DLL: its header declares calls without dllimport only under this name.
#define DLL_EXPORT
#include <mecab.h>
#undef DLL_EXPORT

static std::mutex g_OpenLock;
static MeCab::Model* g_Model = nullptr;   // kept for the life of the process, as is the tagger
static MeCab::Tagger* g_Tagger = nullptr;
static std::atomic<bool> g_Ready{false};

// Lattices not in use. Kept, since making one for each sentence cost as much as the parse; more than this many
// at once (more threads than the screen runs) are made and deleted per call.
constexpr int kSpareLattices = 8;
static std::mutex g_SpareLock;
static MeCab::Lattice* g_Spare[kSpareLattices];
static int g_SpareCount = 0;

// A lattice for one call, given back to the pool when the call ends (however it ends).
struct PooledLattice
{
    MeCab::Lattice* lattice = nullptr;
    PooledLattice()
    {
        std::lock_guard<std::mutex> lock(g_SpareLock);
        if (g_SpareCount > 0)
            lattice = g_Spare[--g_SpareCount];
    }
    ~PooledLattice()
    {
        if (!lattice)
            return;
        lattice->clear(); // its nodes point into the caller's text
        std::lock_guard<std::mutex> lock(g_SpareLock);
        if (g_SpareCount < kSpareLattices)
            g_Spare[g_SpareCount++] = lattice;
        else
            delete lattice;
    }
    PooledLattice(const PooledLattice&) = delete;
    PooledLattice& operator=(const PooledLattice&) = delete;
};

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
    MeCab::Tagger* tagger = model->createTagger();
    if (!tagger) {
        delete model;
        if (notice)
            *notice = "辞書が見つからないため、品詞を使うルールは無効です（" + folder + "）";
        return false;
    }
    g_Model = model;
    g_Tagger = tagger;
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
    PooledLattice pooled;
    if (!pooled.lattice)
        pooled.lattice = g_Model->createLattice();
    MeCab::Lattice* lattice = pooled.lattice;
    if (!lattice)
        return words;
    lattice->set_sentence(text.data(), text.size());
    if (!g_Tagger->parse(lattice))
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
