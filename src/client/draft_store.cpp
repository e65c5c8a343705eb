#include "draft_store.h"

#include "app_dirs.h"
#include "private_file.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The line before the text.
static std::string DraftHeader(const Draft& draft)
{
    json meta = {{"path", draft.path},
                 {"modified", draft.modified},
                 {"encoding", draft.format.encoding == TextEncoding::Cp932 ? "cp932" : "utf-8"},
                 {"bom", draft.format.bom},
                 {"crlf", draft.format.crlf}};
    return meta.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string SerializeDraft(const Draft& draft)
{
    return DraftHeader(draft) + draft.text;
}

bool ParseDraft(const std::string& bytes, Draft& draft)
{
    size_t end = bytes.find('\n');
    if (end == std::string::npos)
        return false;
    json meta = json::parse(bytes.begin(), bytes.begin() + end, nullptr, false);
    if (!meta.is_object())
        return false;
    draft = Draft();
    draft.path = meta.value("path", "");
    draft.modified = meta.value("modified", true);
    draft.format.encoding = meta.value("encoding", "") == "cp932" ? TextEncoding::Cp932 : TextEncoding::Utf8;
    draft.format.bom = meta.value("bom", false);
    draft.format.crlf = meta.value("crlf", false);
    draft.text = bytes.substr(end + 1);
    return true;
}

// --- the claimed draft ---------------------------------------------------------------------------------------

static std::string g_draftFile; // draft-ID.txt in the draft folder
static long long g_lock = -1;   // held on draft-ID.lock while this window runs

static bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

static bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

static std::string NewId()
{
    std::random_device random;
    char id[17];
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    return id;
}

// Removes what a killed write of this draft left behind (draft-ID.txt.N.tmp).
static void RemoveStaleTemporaries(const fs::path& dir, const std::string& draftName)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().u8string();
        if (StartsWith(name, (draftName + ".").c_str()) && EndsWith(name, ".tmp")) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

bool ClaimDraft(const std::string& dirPath, bool restore, Draft& restored)
{
    fs::path dir = fs::u8path(dirPath);
    MakePrivateDirs(dirPath); // a failure shows when the first write fails

    struct Candidate {
        std::string id;
        long long lock;
        fs::file_time_type time;
    };
    Candidate best{"", -1, {}};
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; restore && !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().u8string();
        if (!StartsWith(name, "draft-") || !EndsWith(name, ".txt"))
            continue;
        std::string id = name.substr(6, name.size() - 10);
        long long lock = TryLockFile((dir / ("draft-" + id + ".lock")).u8string());
        if (lock == -1)
            continue; // a running window's
        std::error_code timeError;
        fs::file_time_type time = it->last_write_time(timeError);
        if (best.lock == -1 || time > best.time) {
            UnlockFile(best.lock);
            best = {id, lock, time};
        } else {
            UnlockFile(lock);
        }
    }
    while (best.lock != -1) {
        std::string bytes;
        std::string file = (dir / ("draft-" + best.id + ".txt")).u8string();
        if (ReadRegularFile(file, kMaxManuscriptBytes * 2 + 65536, bytes) == 0 && ParseDraft(bytes, restored))
            break;
        UnlockFile(best.lock); // unreadable: left as it is for a person to look at, and a new draft taken
        best.lock = -1;
    }
    if (best.lock == -1) {
        best.id = NewId();
        best.lock = TryLockFile((dir / ("draft-" + best.id + ".lock")).u8string());
    }
    g_lock = best.lock;
    g_draftFile = (dir / ("draft-" + best.id + ".txt")).u8string();
    RemoveStaleTemporaries(dir, "draft-" + best.id + ".txt");
    return best.lock != -1 && restore && fs::exists(fs::u8path(g_draftFile), ec);
}

std::string WriteDraft(const Draft& draft)
{
    if (g_draftFile.empty())
        return "下書きの場所がありません";
    fs::path file = fs::u8path(g_draftFile);
    MakePrivateDirs(file.parent_path().u8string()); // made again if it went away while we ran
    std::random_device random;
    std::string temp = g_draftFile + "." + std::to_string(random()) + ".tmp";
    std::FILE* out = CreatePrivateFile(temp);
    if (!out)
        return FileErrorReason(errno);
    std::string header = DraftHeader(draft); // written before the text rather than joined to a copy of it
    bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                   std::fwrite(draft.text.data(), 1, draft.text.size(), out) == draft.text.size() &&
                   std::fflush(out) == 0 && SyncFile(out);
    int err = errno;
    written = (std::fclose(out) == 0) && written;
    std::error_code ec;
    if (!written) {
        fs::remove(fs::u8path(temp), ec);
        return FileErrorReason(err ? err : EIO);
    }
    fs::rename(fs::u8path(temp), file, ec);
    if (ec) {
        std::string reason = FileErrorReason(ec.value());
        fs::remove(fs::u8path(temp), ec);
        return reason;
    }
    return "";
}

// --- the writer thread -----------------------------------------------------------------------------------------

static std::mutex g_mutex;
static std::condition_variable g_wake;
static std::thread g_thread;
static Draft g_pending;
static Draft g_writing; // the writer's; traded with g_pending, so both texts' memory is kept for the next ones
static bool g_hasPending = false;
static Clock::time_point g_due;
static bool g_stop = false;
static std::string g_error;

// Room for a text and the typing after it.
static size_t RoomFor(size_t size)
{
    return size + size / 2 + 4096;
}

static void WriterLoop()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    while (!g_stop) {
        if (!g_hasPending) {
            g_wake.wait(lock);
            continue;
        }
        if (Clock::now() < g_due) {
            g_wake.wait_until(lock, g_due);
            continue;
        }
        // The text's memory goes back and forth between the screen and this thread. The screen's next copy goes
        // into the memory this thread had: it is made big enough here, and touched, so that copy finds it ready.
        if (g_writing.text.capacity() < g_pending.text.size()) {
            size_t room = RoomFor(g_pending.text.size());
            lock.unlock();
            g_writing.text.resize(room);
            g_writing.text.clear();
            lock.lock();
            continue;
        }
        std::swap(g_writing, g_pending);
        g_hasPending = false;
        lock.unlock();
        std::string error = WriteDraft(g_writing);
        lock.lock();
        g_error = error;
        if (!error.empty() && !g_hasPending) { // try again later with the same text, unless a newer one came
            std::swap(g_writing, g_pending);
            g_hasPending = true;
            g_due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(kDraftDelaySeconds));
        }
    }
}

void StartDraftWriter()
{
    g_stop = false;
    g_error.clear();
    g_thread = std::thread(WriterLoop);
}

void DraftChanged(const std::string& text, const std::string& path, bool modified, const FileFormat& format)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_hasPending)
        g_due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(kDraftDelaySeconds));
    if (g_pending.text.capacity() < text.size()) {
        g_pending.text.clear();
        g_pending.text.reserve(RoomFor(text.size()));
    }
    g_pending.text.assign(text); // into the memory it has: an edit costs a copy, not an allocation
    g_pending.path = path;
    g_pending.modified = modified;
    g_pending.format = format;
    g_hasPending = true;
    g_wake.notify_one();
}

std::string DraftWriteError()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_error;
}

void FinishDraft()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stop = true;
        g_wake.notify_one();
    }
    if (g_thread.joinable())
        g_thread.join(); // a write under way finishes first
    if (g_hasPending)
        WriteDraft(g_pending);
    g_hasPending = false;
    UnlockFile(g_lock);
    g_lock = -1;
    // A window that never wrote a draft leaves no lock file behind either.
    std::error_code ec;
    fs::path draftFile = fs::u8path(g_draftFile);
    if (!g_draftFile.empty() && !fs::exists(draftFile, ec))
        fs::remove(draftFile.replace_extension(".lock"), ec);
}
