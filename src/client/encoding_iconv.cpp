/*
 * Strict conversion between CP932 and UTF-8 through iconv, where the first bad character ends the
 * work with false.
 */
#include "encoding.h"

#include <cerrno>
#include <iconv.h>

static bool Convert(const char* to, const char* from, const std::string& in, std::string& out)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[65536];
    bool ok = true;
    // A full buffer gives E2BIG, which only means another round: iconv has moved inPtr and inLeft
    // past what it converted. Neither encoding has shift states, so no closing flush is needed.
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false; // EILSEQ: no such character; EINVAL: cut in the middle of one
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

bool DecodeCp932(const std::string& bytes, std::string& utf8)
{
    return Convert("UTF-8", "CP932", bytes, utf8);
}

bool EncodeCp932(const std::string& utf8, std::string& bytes)
{
    return Convert("CP932", "UTF-8", utf8, bytes);
}
