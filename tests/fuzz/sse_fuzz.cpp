// Any bytes in any pieces: the stream reader never crashes, keeps what it has read, and reads a bare error once.
#include "client/sse.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t piece = data[0] % 17 + 1; // the network hands bytes over in pieces of any size
    SseReader reader;
    std::string before;
    for (size_t at = 1; at < size; at += piece) {
        FeedSse(reader, reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
        if (reader.text.compare(0, before.size(), before) != 0)
            std::abort(); // the text only grows
        before = reader.text;
    }
    FinishSse(reader, data[0] & 0x80);
    if (reader.text.compare(0, before.size(), before) != 0 || reader.bare.size() > 17 * 1024 + 4096)
        std::abort();
    return 0;
}
