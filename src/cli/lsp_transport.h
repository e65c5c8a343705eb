// JSON-RPC messages with LSP's Content-Length framing on standard input and output.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <string>

enum class ReadStatus { Message, Malformed, TooLarge, End };

struct LspInput {
    std::FILE* in = stdin;
    size_t limit = 64u << 20; // a body larger than this is read past, never held
};

// One message: its body parsed into `out`. Malformed: the framing or the JSON is broken (the stream goes on at the
// next header); TooLarge: read past; End: the client closed the stream or it broke off mid-message.
ReadStatus ReadMessage(LspInput& input, nlohmann::json* out);

// Writes one message whole; a lock keeps the messages of several threads apart. False once the client is gone.
struct LspOutput {
    std::FILE* out = stdout;
    std::mutex lock;
    bool broken = false;
};
bool WriteMessage(LspOutput& output, const nlohmann::json& message);
bool WriteBody(LspOutput& output, const std::string& body); // a message already written as JSON text

// Platform: binary standard streams, and a client that goes away is a failed write, not a signal.
void PrepareServerStreams();
