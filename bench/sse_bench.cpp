// Reading a streamed reply whose events are huge: each byte is scanned once, so the time grows with the event's
// size, not with its square.
#include "client/sse.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

static double SecondsToRead(size_t textBytes)
{
    nlohmann::json event = {{"candidates", {{{"content", {{"parts", {{{"text", std::string(textBytes, 'a')}}}}}}}}}};
    std::string stream = "data: " + event.dump() + "\r\n\r\n";
    auto start = std::chrono::steady_clock::now();
    SseReader reader;
    for (size_t at = 0; at < stream.size(); at += 16384) // as the network hands it over
        FeedSse(reader, stream.data() + at, std::min<size_t>(16384, stream.size() - at));
    FinishSse(reader);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (reader.text.size() != textBytes)
        std::fprintf(stderr, "sse_bench: read %zu of %zu bytes\n", reader.text.size(), textBytes);
    return seconds;
}

int main()
{
    // Up to the reply cap (8 MiB): 2, 4 and 8 MiB in one event.
    double small = SecondsToRead(2u << 20), middle = SecondsToRead(4u << 20), large = SecondsToRead(8u << 20);
    std::printf("| one streamed event of 2 / 4 / 8 MiB, read in 16 KiB pieces | %.0f / %.0f / %.0f ms | "
                "linear (8 MiB ≤ 5× 2 MiB) | %s |\n",
                small * 1000, middle * 1000, large * 1000, large <= 5 * small ? "yes" : "no");
    return 0;
}
