// Content-Length framing: headers up to an empty line, then exactly that many bytes of JSON.
#include "cli/lsp_transport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Turns a byte stream into JSON messages and back: header lines are gathered byte by byte, the
// length they give decides how much is read as the body, and the body is parsed without
// exceptions. Reading takes no lock, so an input belongs to one thread. Writers share the output's
// lock, which keeps a header and its body together, and a failed write turns away all later ones.
static bool ReadHeaderLine(std::FILE* in, std::string* line, bool* end)
{
    line->clear();
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') {
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
        // Characters past 4096 are read but dropped, so the line's end is still found while memory
        // stays bounded.
        if (line->size() < 4096)
            line->push_back(char(c));
    }
    *end = true;
    return false;
}

ReadStatus ReadMessage(LspInput& input, nlohmann::json* out)
{
    long long length = -1;
    bool end = false, sawHeader = false;
    std::string line;
    for (;;) {
        if (!ReadHeaderLine(input.in, &line, &end))
            return ReadStatus::End;
        if (line.empty()) {
            if (!sawHeader)
                continue; // blank lines between messages
            break;
        }
        sawHeader = true;
        static const char kLength[] = "content-length:";
        // sizeof counts the closing NUL, hence the minus one. At least one character must follow
        // the colon.
        bool isLength = line.size() > sizeof kLength - 1;
        for (size_t i = 0; isLength && i < sizeof kLength - 1; i++)
            isLength = std::tolower(static_cast<unsigned char>(line[i])) == kLength[i];
        if (isLength) {
            char* tail = nullptr;
            long long n = std::strtoll(line.c_str() + sizeof kLength - 1, &tail, 10);
            while (tail && (*tail == ' ' || *tail == '\t'))
                tail++;
            // " 42 " gives 42; "12abc" or a negative number gives -1, even if an earlier header
            // was good.
            length = tail && *tail == '\0' && n >= 0 ? n : -1;
        }
    }
    if (length < 0)
        return ReadStatus::Malformed;
    // An oversized body is read and thrown away so the next header is found: 150000 bytes go as
    // 65536, 65536 and 18928.
    if (size_t(length) > input.limit) {
        char chunk[65536];
        for (long long left = length; left > 0;) {
            size_t n = std::fread(chunk, 1, size_t(std::min<long long>(left, sizeof chunk)), input.in);
            if (n == 0)
                return ReadStatus::End;
            left -= (long long)n;
        }
        return ReadStatus::TooLarge;
    }
    std::string body(size_t(length), '\0');
    if (length > 0 && std::fread(&body[0], 1, body.size(), input.in) != body.size())
        return ReadStatus::End;
    *out = nlohmann::json::parse(body, nullptr, false);
    return out->is_discarded() ? ReadStatus::Malformed : ReadStatus::Message;
}

bool WriteMessage(LspOutput& output, const nlohmann::json& message)
{
    // Text that is not UTF-8 (a broken document) is written with replacement characters, never thrown on.
    return WriteBody(output, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool WriteBody(LspOutput& output, const std::string& body)
{
    std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    std::lock_guard<std::mutex> hold(output.lock);
    if (output.broken)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), output.out) == header.size() &&
              std::fwrite(body.data(), 1, body.size(), output.out) == body.size() && std::fflush(output.out) == 0;
    // After a partial write the client can no longer tell where a message starts, so the flag is
    // never reset here.
    output.broken = !ok;
    return ok;
}
