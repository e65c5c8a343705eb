#include "draft_store.h"

#include "app_dirs.h"
#include "private_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

static const char kHex[] = "0123456789abcdef";

static std::string CodeText(unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code & 0xFFFF);
    return text;
}

static const struct {
    char code;
    const char* name;
} kPlaceStates[] = {{'o', "open"}, {'a', "applied"}, {'i', "ignored"}, {'s', "stale"}, {'n', "not_found"}};

static const char* StateName(char code)
{
    for (const auto& state : kPlaceStates)
        if (state.code == code)
            return state.name;
    return "open";
}

static json SuggestionsField(const KeptSuggestions& kept)
{
    json items = json::array();
    for (size_t i = 0; i < kept.check->items.size(); ++i) {
        const KeptSuggestion& s = kept.check->items[i];
        KeptPlace place = i < kept.places.size() ? kept.places[i] : KeptPlace{false, 0, 0, "", "", 'n'};
        json item = {{"category", s.category}, {"original", s.original}, {"replacement", s.replacement},
                     {"reason", s.reason},     {"applicable", s.applicable}, {"state", StateName(place.state)}};
        if (place.placed) {
            item["begin"] = place.begin;
            item["end"] = place.end;
            item["expected"] = place.expected;
            item["fixed"] = place.fixed;
        }
        items.push_back(std::move(item));
    }
    return {{"summary", kept.check->summary}, {"model", kept.check->model}, {"notes", kept.check->notes},
            {"shown", kept.shown},            {"items", std::move(items)}};
}

// The line before the text. A path that is not UTF-8 (a Linux file name is any bytes) goes in hex beside its
// display form, so the draft names the very file it came from.
static std::string DraftHeader(const Draft& draft)
{
    json meta = {{"version", kDraftVersion},
                 {"path", draft.path},
                 {"modified", draft.modified},
                 {"encoding", draft.format.encoding == TextEncoding::Cp932 ? "cp932" : "utf-8"},
                 {"bom", draft.format.bom},
                 {"crlf", draft.format.crlf}};
    if (!IsValidUtf8(draft.path)) {
        std::string hex;
        for (unsigned char c : draft.path)
            hex += {kHex[c >> 4], kHex[c & 15]};
        meta["path_bytes"] = hex;
    }
    for (const auto& code : draft.format.cp932Codes) { // {"81E6": "879A 81E6"}
        std::string used;
        for (unsigned c : code.second)
            used += (used.empty() ? "" : " ") + CodeText(c);
        meta["cp932_codes"][CodeText(code.first)] = used;
    }
    if (draft.stamp.known) { // the hash as hex: a JSON number loses its low bits in other readers
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", draft.stamp.hash);
        meta["file"] = {{"size", draft.stamp.size}, {"mtime", draft.stamp.mtime}, {"hash", hash}};
    }
    for (const IgnoredFinding& i : draft.ignored)
        meta["ignored"].push_back(
            {{"source", i.source}, {"rule", i.rule}, {"begin", i.begin}, {"end", i.end}, {"expected", i.expected}});
    if (draft.suggestions.check)
        meta["suggestions"] = SuggestionsField(draft.suggestions);
    return meta.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string SerializeDraft(const Draft& draft)
{
    return DraftHeader(draft) + draft.text;
}

// A field of the header: a missing one keeps the default, one of another type makes the draft unreadable.
static bool Field(const json& meta, const char* key, std::string& value)
{
    auto it = meta.find(key);
    if (it != meta.end() && !it->is_string())
        return false;
    if (it != meta.end())
        value = it->get<std::string>();
    return true;
}

static bool Field(const json& meta, const char* key, bool& value)
{
    auto it = meta.find(key);
    if (it != meta.end() && !it->is_boolean())
        return false;
    if (it != meta.end())
        value = it->get<bool>();
    return true;
}

// The findings set aside: an entry that cannot be read is left out (it only comes back into the list), never the
// draft.
static std::vector<IgnoredFinding> IgnoredFrom(const json& meta)
{
    std::vector<IgnoredFinding> list;
    auto it = meta.find("ignored");
    if (it == meta.end() || !it->is_array())
        return list;
    for (const json& entry : *it) {
        IgnoredFinding i;
        if (!entry.is_object() || !Field(entry, "source", i.source) || !Field(entry, "rule", i.rule) ||
            !Field(entry, "expected", i.expected) || !entry.contains("begin") || !entry.contains("end") ||
            !entry["begin"].is_number_unsigned() || !entry["end"].is_number_unsigned())
            continue;
        i.begin = entry["begin"].get<size_t>();
        i.end = entry["end"].get<size_t>();
        if (i.begin <= i.end)
            list.push_back(std::move(i));
    }
    return list;
}

static bool IsCharacterStart(const std::string& text, size_t at)
{
    return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

// The suggestions check kept with the draft: all of it or none (an item that cannot be read says the list is not
// what was written). A place outside `text` or inside a character is forgotten: the item is located anew.
static bool SuggestionsFrom(const json& meta, const std::string& text, bool repaired, KeptSuggestions& kept)
{
    auto it = meta.find("suggestions");
    if (it == meta.end())
        return true;
    const json& field = *it;
    auto check = std::make_shared<KeptCheck>();
    if (!field.is_object() || !Field(field, "summary", check->summary) || !Field(field, "model", check->model) ||
        !Field(field, "notes", check->notes) || !Field(field, "shown", kept.shown) || !field.contains("items") ||
        !field["items"].is_array())
        return false;
    for (const json& entry : field["items"]) {
        KeptSuggestion s;
        KeptPlace place;
        std::string state = "open";
        if (!entry.is_object() || !Field(entry, "category", s.category) || !Field(entry, "original", s.original) ||
            !Field(entry, "replacement", s.replacement) || !Field(entry, "reason", s.reason) ||
            !Field(entry, "applicable", s.applicable) || !Field(entry, "state", state) ||
            !Field(entry, "expected", place.expected) || !Field(entry, "fixed", place.fixed) ||
            entry.contains("begin") != entry.contains("end"))
            return false;
        auto known = std::find_if(std::begin(kPlaceStates), std::end(kPlaceStates),
                                  [&](const auto& k) { return state == k.name; });
        if (known == std::end(kPlaceStates))
            return false;
        place.state = known->code;
        if (entry.contains("begin")) {
            if (!entry["begin"].is_number_unsigned() || !entry["end"].is_number_unsigned())
                return false;
            place.begin = entry["begin"].get<size_t>();
            place.end = entry["end"].get<size_t>();
            place.placed = !repaired && place.begin <= place.end && place.end <= text.size() &&
                           IsCharacterStart(text, place.begin) && IsCharacterStart(text, place.end);
        }
        if (!place.placed)
            place = KeptPlace{false, 0, 0, "", "", place.state};
        check->items.push_back(std::move(s));
        kept.places.push_back(std::move(place));
    }
    kept.check = std::move(check);
    return true;
}

static bool FromHex(const std::string& hex, std::string& bytes)
{
    bytes.clear();
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const char* high = std::strchr(kHex, hex[i]);
        const char* low = std::strchr(kHex, hex[i + 1]);
        if (!hex[i] || !hex[i + 1] || !high || !low)
            return false;
        bytes += static_cast<char>((high - kHex) << 4 | (low - kHex));
    }
    return hex.size() % 2 == 0;
}

static bool CodeFrom(const std::string& number, unsigned& code)
{
    if (number.size() != 4 || number.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    code = static_cast<unsigned>(std::strtoul(number.c_str(), nullptr, 16));
    return code >= 0x8140;
}

static bool Cp932CodesFrom(const json& meta, std::map<unsigned, std::vector<unsigned>>& codes)
{
    auto it = meta.find("cp932_codes");
    if (it == meta.end())
        return true;
    if (!it->is_object())
        return false;
    for (const auto& item : it->items()) {
        unsigned usual, used;
        if (!item.value().is_string() || !CodeFrom(item.key(), usual))
            return false;
        std::istringstream list(item.value().get<std::string>());
        for (std::string number; list >> number;) {
            if (!CodeFrom(number, used))
                return false;
            codes[usual].push_back(used);
        }
        if (codes[usual].empty())
            return false;
    }
    return true;
}

// The stamp of the file: a field that cannot be read leaves it unknown (a save then asks nothing it cannot know).
static FileStamp StampFrom(const json& meta)
{
    FileStamp stamp;
    auto it = meta.find("file");
    if (it == meta.end() || !it->is_object())
        return stamp;
    const json& file = *it;
    std::string hash;
    if (!file.contains("size") || !file["size"].is_number_unsigned() || !file.contains("mtime") ||
        !file["mtime"].is_number_integer() || !Field(file, "hash", hash) || hash.size() != 16 ||
        hash.find_first_not_of(kHex) != std::string::npos)
        return stamp;
    stamp.known = true;
    stamp.size = file["size"].get<unsigned long long>();
    stamp.mtime = file["mtime"].get<long long>();
    stamp.hash = std::strtoull(hash.c_str(), nullptr, 16);
    return stamp;
}

// The fields a reader must understand, beyond which a later format may list more under "required".
static bool KnowsRequired(const json& meta)
{
    static const char* const kKnown[] = {"version", "path", "path_bytes", "modified", "encoding", "bom",
                                         "crlf", "cp932_codes", "file", "ignored", "suggestions"};
    auto it = meta.find("required");
    if (it == meta.end())
        return true;
    if (!it->is_array())
        return false;
    for (const json& name : *it)
        if (!name.is_string() || std::none_of(std::begin(kKnown), std::end(kKnown),
                                              [&](const char* known) { return name.get<std::string>() == known; }))
            return false;
    return true;
}

bool ParseDraft(const std::string& bytes, Draft& draft)
{
    return ReadDraftBytes(bytes, draft) == DraftRead::Ok;
}

DraftRead ReadDraftBytes(const std::string& bytes, Draft& draft)
{
    size_t end = bytes.find('\n');
    if (end == std::string::npos)
        return DraftRead::Damaged;
    json meta = json::parse(bytes.begin(), bytes.begin() + end, nullptr, false);
    if (!meta.is_object())
        return DraftRead::Damaged;
    // Before anything else: a later format may mean something else by the fields this one knows.
    auto version = meta.find("version");
    if (version != meta.end() && (!version->is_number_integer() || version->get<long long>() < 1))
        return DraftRead::Damaged;
    if ((version != meta.end() && version->get<long long>() > kDraftVersion) || !KnowsRequired(meta))
        return DraftRead::Newer;
    Draft parsed;
    parsed.modified = true;
    std::string encoding, pathBytes;
    if (!Field(meta, "path", parsed.path) || !Field(meta, "path_bytes", pathBytes) ||
        !Field(meta, "modified", parsed.modified) || !Field(meta, "encoding", encoding) ||
        !Field(meta, "bom", parsed.format.bom) || !Field(meta, "crlf", parsed.format.crlf) ||
        !Cp932CodesFrom(meta, parsed.format.cp932Codes))
        return DraftRead::Damaged;
    if ((!pathBytes.empty() && !FromHex(pathBytes, parsed.path)) || !IsUsablePath(parsed.path))
        return DraftRead::Damaged;
    parsed.format.encoding = encoding == "cp932" ? TextEncoding::Cp932 : TextEncoding::Utf8;
    // A write cut inside a character (a full disk, a crash of the file system) leaves bytes the editor must not
    // take as they are.
    parsed.text = RepairUtf8(bytes.substr(end + 1), &parsed.repaired);
    parsed.ignored = IgnoredFrom(meta);
    parsed.stamp = StampFrom(meta);
    if (!SuggestionsFrom(meta, parsed.text, parsed.repaired, parsed.suggestions)) {
        parsed.suggestions = KeptSuggestions();
        parsed.suggestionsDropped = true;
    }
    draft = std::move(parsed);
    return DraftRead::Ok;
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

static fs::path DraftFile(const fs::path& dir, const std::string& id)
{
    return dir / ("draft-" + id + ".txt");
}

static fs::path LockFile(const fs::path& dir, const std::string& id)
{
    return dir / ("draft-" + id + ".lock");
}

struct DraftOnDisk {
    std::string id;
    fs::file_time_type time;
};

// The drafts in `dir` but this window's own, newest first.
static std::vector<DraftOnDisk> DraftsNewestFirst(const fs::path& dir)
{
    std::vector<DraftOnDisk> drafts;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().u8string();
        if (!StartsWith(name, "draft-") || !EndsWith(name, ".txt") || it->path().u8string() == g_draftFile)
            continue;
        std::error_code timeError;
        drafts.push_back({name.substr(6, name.size() - 10), it->last_write_time(timeError)});
    }
    std::sort(drafts.begin(), drafts.end(), [](const DraftOnDisk& a, const DraftOnDisk& b) { return a.time > b.time; });
    return drafts;
}

static DraftRead ReadDraft(const fs::path& file, Draft& draft)
{
    std::string bytes;
    if (ReadRegularFile(file.u8string(), kMaxManuscriptBytes * 2 + 65536, bytes) != 0)
        return DraftRead::Damaged;
    return ReadDraftBytes(bytes, draft);
}

// Whether new files can be made in `dir` (a read-only folder or file system says no).
static bool FolderWritable(const fs::path& dir)
{
    std::random_device random;
    fs::path probe = dir / ("probe-" + std::to_string(random()) + ".tmp");
    std::FILE* file = CreatePrivateFile(probe.u8string());
    if (!file)
        return errno != EACCES && errno != EPERM && errno != EROFS;
    std::fclose(file);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

// A damaged draft's text is repaired in the editor; its bytes as they were stay beside it (damaged-ID.txt).
static std::string KeepOriginal(const fs::path& dir, const std::string& id)
{
    std::string name = "damaged-" + id + ".txt";
    std::error_code ec;
    fs::copy_file(DraftFile(dir, id), dir / name, fs::copy_options::overwrite_existing, ec);
    return ec ? "" : name;
}

// A draft that cannot be read is renamed (damaged-ID.txt), kept for a person to look at, and no start trips over it
// again. Called with its lock held; lets go of it.
static std::string SetAside(const fs::path& dir, const std::string& id, long long lock)
{
    std::string name = "damaged-" + id + ".txt";
    std::error_code ec;
    fs::rename(DraftFile(dir, id), dir / name, ec);
    UnlockFile(lock);
    std::error_code ignored;
    fs::remove(LockFile(dir, id), ignored);
    return ec ? "draft-" + id + ".txt" : name;
}

bool ClaimDraft(const std::string& dirPath, bool restore, Draft& restored, DraftClaim* claim)
{
    DraftClaim found;
    fs::path dir = fs::u8path(dirPath);
    MakePrivateDirs(dirPath); // a failure shows when the first write fails
    std::error_code exists;
    found.readOnly = fs::is_directory(dir, exists) && !FolderWritable(dir);
    std::string id;
    long long lock = -1;
    bool readOnlyRestore = false;
    for (const DraftOnDisk& draft : restore ? DraftsNewestFirst(dir) : std::vector<DraftOnDisk>()) {
        lock = TryLockFile(LockFile(dir, draft.id).u8string());
        // In a folder that cannot be written a lock that is not there cannot be made: read the draft anyway, and
        // take nothing (a window that holds it holds its lock file, which a read-only folder cannot lose).
        bool unlocked = lock == -1 && found.readOnly && !fs::exists(LockFile(dir, draft.id), exists);
        if (lock == -1 && !unlocked)
            continue; // a running window's
        DraftRead read = ReadDraft(DraftFile(dir, draft.id), restored);
        if (read == DraftRead::Ok) {
            if (restored.repaired && !found.readOnly)
                found.keptAs = KeepOriginal(dir, draft.id);
            if (found.readOnly) {
                UnlockFile(lock);
                lock = -1;
                readOnlyRestore = true;
            } else {
                id = draft.id;
            }
            break;
        }
        if (read == DraftRead::Newer || found.readOnly) { // not ours to rename: left exactly as it is
            found.newer = found.newer || read == DraftRead::Newer;
            UnlockFile(lock);
            lock = -1;
            continue;
        }
        found.setAside += (found.setAside.empty() ? "" : ", ") + SetAside(dir, draft.id, lock);
        lock = -1;
    }
    if (claim)
        *claim = found;
    bool taken = !id.empty();
    if (readOnlyRestore) {
        g_lock = -1;
        g_draftFile = DraftFile(dir, NewId()).u8string(); // never the draft read: writes fail while the folder is
        return true;                                       // read-only, and a later one must not replace it
    }
    if (!taken) {
        id = NewId();
        lock = TryLockFile(LockFile(dir, id).u8string());
    }
    g_lock = lock;
    g_draftFile = DraftFile(dir, id).u8string();
    RemoveStaleTemporaries(dir, "draft-" + id + ".txt");
    return taken;
}

bool FindUnsavedDraft(const std::string& dirPath, const std::string& path, HeldDraft& found)
{
    fs::path dir = fs::u8path(dirPath), file = fs::u8path(path);
    std::error_code ec;
    fs::file_time_type fileTime = fs::last_write_time(file, ec);
    if (ec)
        return false;
    for (const DraftOnDisk& draft : DraftsNewestFirst(dir)) {
        if (draft.time <= fileTime)
            break; // this one and all after it are older than the file
        long long lock = TryLockFile(LockFile(dir, draft.id).u8string());
        if (lock == -1)
            continue;
        std::error_code same;
        if (ReadDraft(DraftFile(dir, draft.id), found.draft) == DraftRead::Ok && found.draft.modified &&
            !found.draft.path.empty() && fs::equivalent(fs::u8path(found.draft.path), file, same)) {
            found.file = DraftFile(dir, draft.id).u8string();
            found.lock = lock;
            return true;
        }
        UnlockFile(lock);
    }
    return false;
}

void ReleaseDraft(HeldDraft& held, bool remove)
{
    if (held.lock == -1)
        return;
    fs::path file = fs::u8path(held.file);
    std::error_code ec;
    if (remove)
        fs::remove(file, ec);
    UnlockFile(held.lock);
    held.lock = -1;
    if (remove)
        fs::remove(file.replace_extension(".lock"), ec);
}

std::string WriteDraft(const Draft& draft)
{
    // One write at a time: the writer thread's and one the screen asks for right away land in the order asked.
    static std::mutex writing;
    std::lock_guard<std::mutex> one(writing);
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

void DraftChanged(const std::string& text, const std::string& path, bool modified, const FileFormat& format,
                  const std::vector<IgnoredFinding>& ignored, const FileStamp& stamp,
                  const KeptSuggestions& suggestions)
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
    g_pending.ignored = ignored;
    g_pending.stamp = stamp;
    g_pending.suggestions.check = suggestions.check;
    g_pending.suggestions.places.assign(suggestions.places.begin(), suggestions.places.end()); // into its memory
    g_pending.suggestions.shown = suggestions.shown;
    g_hasPending = true;
    g_wake.notify_one();
}

void WriteDraftSoon()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_due = Clock::now();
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
    g_draftFile.clear(); // no longer this window's: a later claim may take it
}
