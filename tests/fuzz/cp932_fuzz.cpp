// CP932 both ways: bytes that decode encode back to text that decodes the same (the encoder may pick another of a
// character's codes, never another character), and any UTF-8 text either encodes to bytes that decode back to it
// exactly or the save refuses it.
#include "client/encoding.h"
#include "client/manuscript_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static void Fail(const char* what, const std::string& bytes)
{
    std::fprintf(stderr, "cp932 fuzz: %s:", what);
    for (unsigned char c : bytes)
        std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text, again, back;
    if (DecodeCp932(bytes, text)) {
        if (!IsValidUtf8(text))
            Fail("decoded to invalid UTF-8", bytes);
        if (!EncodeCp932(text, again))
            Fail("decoded text the encoder refuses", bytes);
        if (!DecodeCp932(again, back) || back != text)
            Fail("decoded text does not survive encoding", bytes);
    }
    // What a save writes: the text exactly, or nothing (EncodeCp932 alone maps a few characters to look-alikes).
    FileFormat cp932;
    cp932.encoding = TextEncoding::Cp932;
    if (IsValidUtf8(bytes) && bytes.find('\r') == std::string::npos && EncodeManuscript(bytes, cp932, again)) {
        if (!DecodeCp932(again, back) || back != bytes)
            Fail("saved text reads back different", bytes);
        if (!UnencodableCharacters(bytes, cp932).empty())
            Fail("saved text said to hold unencodable characters", bytes);
    }
    return 0;
}
