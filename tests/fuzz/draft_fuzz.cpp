// A draft file's bytes: whatever ParseDraft takes, written again and parsed again, is the same draft.
#include "client/draft_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Draft first;
    if (!ParseDraft(std::string(reinterpret_cast<const char*>(data), size), first))
        return 0;
    std::string written = SerializeDraft(first);
    Draft second;
    if (!ParseDraft(written, second) || !Same(first, second)) {
        std::fprintf(stderr, "draft fuzz: a draft read back differs from what was written:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
