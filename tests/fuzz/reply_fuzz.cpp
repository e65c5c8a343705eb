// The reply parsers on any bytes: the server-sent events reader (the same text however the bytes are split), the
// proofreading reply, and the suggestion stream (the same items however the text grows). None may crash or throw.
#include "client/proofreading.h"
#include "client/sse.h"
#include "text/suggestions.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const char* what)
{
    std::fprintf(stderr, "reply fuzz: %s\n", what);
    std::abort();
}

static bool SameSuggestions(const SuggestionStream& a, const SuggestionStream& b)
{
    if (a.summary != b.summary || a.suggestions.size() != b.suggestions.size())
        return false;
    for (size_t i = 0; i < a.suggestions.size(); ++i) {
        const Suggestion &x = a.suggestions[i], &y = b.suggestions[i];
        if (x.category != y.category || x.original != y.original || x.replacement != y.replacement ||
            x.reason != y.reason || x.applicable != y.applicable)
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t cuts = in.ConsumeIntegralInRange(0, 16);
    bool cut = in.ConsumeBool();
    std::vector<size_t> at;
    for (size_t i = 0; i < cuts; ++i)
        at.push_back(in.ConsumeIntegral<size_t>());
    std::string body = in.ConsumeRemainingBytesAsString();

    // Events: whole, and in pieces cut at the chosen places.
    SseReader whole, pieces;
    FeedSse(whole, body.data(), body.size());
    FinishSse(whole, cut);
    size_t from = 0;
    for (size_t a : at) {
        size_t to = body.empty() ? 0 : from + a % (body.size() - from + 1);
        FeedSse(pieces, body.data() + from, to - from);
        from = to;
    }
    FeedSse(pieces, body.data() + from, body.size() - from);
    FinishSse(pieces, cut);
    if (whole.text != pieces.text || whole.finishReason != pieces.finishReason ||
        whole.errorEvent != pieces.errorEvent)
        Fail("events differ with how the bytes arrived");

    InterpretReply(200, body);
    InterpretReply(429, body);

    // The suggestion list: the whole text at once, and growing piece by piece.
    SuggestionStream once, growing;
    FeedSuggestionText(once, body);
    from = 0;
    for (size_t a : at) {
        from = body.empty() ? 0 : from + a % (body.size() - from + 1);
        FeedSuggestionText(growing, body.substr(0, from));
    }
    FeedSuggestionText(growing, body);
    FinishSuggestionText(once, cut);
    FinishSuggestionText(growing, cut);
    if (!SameSuggestions(once, growing))
        Fail("suggestions differ with how the text grew");
    return 0;
}
