/*
 * Reads a manuscript from a path or standard input into bytes, then decodes them to UTF-8 text
 * with a note of their format. Errors travel as errno values until ReadManuscriptInput words them.
 * The same format later drives the way back, where OutputRefusal tries the encoding and names what
 * did not fit.
 */
#include "cli/manuscript_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Reads all of `file`, at most `limit` bytes. 0 or the errno that stopped it (EFBIG past the limit).
static int ReadAll(std::FILE* file, size_t limit, std::string& bytes)
{
    char buffer[65536];
    size_t got;
    // The limit is tested before each append, so `bytes` never outgrows it; a file of exactly
    // `limit` bytes passes.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + got > limit)
            return EFBIG;
        bytes.append(buffer, got);
    }
    return std::ferror(file) ? (errno ? errno : EIO) : 0;
}

static int ReadBytes(const char* path, size_t limit, std::string& bytes)
{
    if (!path || !std::strcmp(path, "-"))
        return ReadAll(stdin, limit, bytes);
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return errno;
    struct stat info;
    // On POSIX systems fopen can open a folder for reading, so the type is checked first to report
    // EISDIR.
    int err = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : ReadAll(file, limit, bytes);
    std::fclose(file);
    return err;
}

ManuscriptInput ReadManuscriptInput(const char* path, size_t limit)
{
    ManuscriptInput in;
    std::string bytes;
    if (int err = ReadBytes(path, limit, bytes)) {
        in.error = err == EFBIG ? "larger than " + std::to_string(limit >> 20) + " MiB" : std::strerror(err);
        return in;
    }
    in.ok = DecodeManuscript(bytes, in.text, in.format, in.error);
    in.text = WithFileLineBreaks(in.text, in.format);
    if (in.ok && in.format.encoding == TextEncoding::Cp932)
        in.note = "read as Shift_JIS (CP932)";
    return in;
}

bool EncodeManuscriptOutput(const std::string& text, const FileFormat& format, std::string& bytes)
{
    FileFormat asIs = format;
    // The text already carries the file's own breaks, so the encoder must not be asked for CR LF
    // again.
    asIs.crlf = false;
    return EncodeManuscript(text, asIs, bytes);
}

std::string OutputRefusal(const std::string& text, const FileFormat& format)
{
    std::string bytes;
    if (EncodeManuscriptOutput(text, format, bytes))
        return "";
    std::string which;
    std::vector<Unencodable> list = UnencodableCharacters(text, format);
    // Eight characters are spelled out at most: with 11, the list ends in "and 3 more".
    for (size_t i = 0; i < list.size() && i < 8; i++)
        which += (i ? ", " : "") + list[i].character + " at " + std::to_string(list[i].line) + ":" +
                 std::to_string(list[i].column);
    if (list.size() > 8)
        which += " and " + std::to_string(list.size() - 8) + " more";
    return "the fixed text cannot be written in Shift_JIS (CP932) without changing characters (" + which +
           "); nothing printed: save the file as UTF-8 or change those characters";
}
