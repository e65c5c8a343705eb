// A draft file's bytes: whatever ParseDraft takes, written again and parsed again, is the same draft, its kept
// suggestion list and their places (always inside its text) included.
#include "client/draft_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The arguments are not interchangeable: a is the first parse and b the draft read back from what
// was written, so the dropped flag is checked on b alone and the places against a's text.
static bool Same(const Draft& a, const Draft& b)
{
    if (a.text != b.text || a.path != b.path || a.modified != b.modified || a.format.encoding != b.format.encoding ||
        a.format.bom != b.format.bom || a.format.crlf != b.format.crlf || a.format.cp932Codes != b.format.cp932Codes ||
        a.ignored.size() != b.ignored.size())
        return false;
    for (size_t i = 0; i < a.ignored.size(); ++i) {
        const IgnoredFinding &x = a.ignored[i], &y = b.ignored[i];
        if (x.source != y.source || x.rule != y.rule || x.begin != y.begin || x.end != y.end || x.expected != y.expected)
            return false;
    }
    const KeptSuggestions &p = a.suggestions, &q = b.suggestions;
    // Turning each check pointer into a presence flag compares whether there is one; the two
    // parses may hold it at different addresses.
    if (!p.check != !q.check || b.suggestionsDropped) // what is written always reads
        return false;
    // With neither side holding a check, stop here: the comparisons below dereference both.
    if (!p.check)
        return true;
    // The sizes have to agree before the loop, which uses one index for the items and the places
    // of both drafts.
    if (p.check->summary != q.check->summary || p.check->model != q.check->model || p.check->notes != q.check->notes ||
        p.shown != q.shown || p.check->items.size() != q.check->items.size() || p.places.size() != q.places.size() ||
        p.places.size() != p.check->items.size())
        return false;
    for (size_t i = 0; i < p.places.size(); ++i) {
        const KeptSuggestion &x = p.check->items[i], &y = q.check->items[i];
        const KeptPlace &u = p.places[i], &v = q.places[i];
        if (x.category != y.category || x.original != y.original || x.replacement != y.replacement ||
            x.reason != y.reason || x.applicable != y.applicable || u.placed != v.placed || u.begin != v.begin ||
            u.end != v.end || u.expected != v.expected || u.fixed != v.fixed || u.state != v.state)
            return false;
        // Both places are known to be equal by now, so testing one of them is enough.
        if (u.placed && (u.begin > u.end || u.end > a.text.size())) // a place is always in the draft's own text
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Draft first;
    // Refused bytes are a normal outcome, not a failure.
    if (!ParseDraft(std::string(reinterpret_cast<const char*>(data), size), first))
        return 0;
    // The written form is not compared with the input bytes, only by what it parses to.
    std::string written = SerializeDraft(first);
    Draft second;
    if (!ParseDraft(written, second) || !Same(first, second)) {
        std::fprintf(stderr, "draft fuzz: a draft read back differs from what was written:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
