// The open documents: kept as the client edits them, the local checks published as diagnostics (the edited
// paragraph at once, the whole text on a worker), and the small protocol helpers the other parts share.
#include "cli/lsp_state.h"
#include "text/lint/dictionary_file.h"

#include <algorithm>
#include <filesystem>

namespace lsp {

// --- small helpers --------------------------------------------------------------------------------------------

static int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A file: URI's path (percent-decoded); empty for other schemes.
std::string PathOfUri(const std::string& uri)
{
    if (uri.rfind("file://", 0) != 0)
        return {};
    std::string path;
    for (size_t i = 7; i < uri.size(); i++) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
            path += char(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // file:///C:/dir on Windows names C:/dir.
    if (path.size() > 2 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
    return path;
}

static std::string Folder(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Modification time and size in one number, or -1 when there is no regular file (UTF-8 paths on every platform).
static long long FileStamp(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path file = fs::u8path(path);
    if (path.empty() || !fs::is_regular_file(file, ec))
        return -1;
    long long time = (long long)fs::last_write_time(file, ec).time_since_epoch().count();
    long long size = (long long)fs::file_size(file, ec);
    return ec ? -1 : time * 31 + size;
}

static json Position(const Doc& d, size_t offset, ColumnUnit unit)
{
    LinePosition p = PositionOf(d.text, d.lines, offset, unit);
    return {{"line", p.line}, {"character", p.column}};
}

json Range(const Doc& d, size_t begin, size_t end, ColumnUnit unit)
{
    return {{"start", Position(d, begin, unit)}, {"end", Position(d, end, unit)}};
}

size_t OffsetOfPosition(const Doc& d, const json& p, ColumnUnit unit)
{
    LinePosition at{p.at("line").get<size_t>(), p.at("character").get<size_t>()};
    return OffsetOf(d.text, d.lines, at, unit);
}

void Send(Server& s, const json& message)
{
    WriteMessage(s.out, message);
}

void Notify(Server& s, const char* method, json params)
{
    Send(s, {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void ShowMessage(Server& s, int type, const std::string& text)
{
    Notify(s, "window/showMessage", {{"type", type}, {"message", text}});
}

int SeverityOf(const Settings& settings, const std::string& rule)
{
    auto it = settings.severity.find(rule);
    return it != settings.severity.end() ? it->second : settings.defaultSeverity;
}

// --- diagnostics ------------------------------------------------------------------------------------------------

static std::string JsonText(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

static void AppendPosition(std::string& out, LinePosition p)
{
    out += "{\"line\":";
    out += std::to_string(p.line);
    out += ",\"character\":";
    out += std::to_string(p.column);
    out += '}';
}

// The whole set each time, as the protocol asks: written by concatenation, each unchanged finding's text kept.
void Publish(Server& s, Doc& d)
{
    // Two cursors, for the starts and the ends: both mostly grow along the findings, which are in text order.
    PositionCursor starts{d.text, &d.lines, s.unit, 0, {}}, ends{d.text, &d.lines, s.unit, 0, {}};
    std::string body = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
    body.reserve(256 * (d.local.size() + d.ai.size()) + 256);
    body += JsonText(d.uri);
    if (d.version)
        body += ",\"version\":" + std::to_string(d.version);
    body += ",\"diagnostics\":[";
    bool first = true;
    for (LocalFinding& l : d.local) {
        const LintFinding& f = l.lint;
        if (l.text.empty()) {
            if (!l.placed) {
                l.start = Advance(starts, f.begin);
                l.end = Advance(ends, f.end);
                l.placed = true;
            }
            if (l.tail.empty())
                l.tail = ",\"severity\":" + std::to_string(SeverityOf(s.settings, f.rule)) + ",\"code\":" +
                         JsonText(f.rule) + ",\"source\":\"brevita\",\"message\":" + JsonText(f.message) + "}";
            l.text = "{\"range\":{\"start\":";
            AppendPosition(l.text, l.start);
            l.text += ",\"end\":";
            AppendPosition(l.text, l.end);
            l.text += '}';
            l.text += l.tail;
        }
        if (!first)
            body += ',';
        first = false;
        body += l.text;
    }
    for (const Finding& f : d.ai) {
        if (StateOf(f, d.text) != FindingState::Open)
            continue;
        std::string message = "「" + f.original + "」→「" + f.replacement + "」";
        if (!f.message.empty())
            message += "：" + f.message;
        if (!first)
            body += ',';
        first = false;
        body += JsonText({{"range", Range(d, f.begin, f.end, s.unit)},
                          {"severity", 3},
                          {"code", f.rule},
                          {"source", "Gemini"},
                          {"message", message}});
    }
    body += "]}}";
    WriteBody(s.out, body);
}

// The dictionaries a document is checked with: the configured ones, and prh.yml beside it or else at the workspace
// root. Each is read again when its file changes. Called without the lock held (it reads files).
static std::shared_ptr<const Dictionary> DictionaryFor(Server& s, const std::string& path, std::vector<std::string> files)
{
    for (const std::string& folder : {Folder(path), s.root}) {
        if (folder.empty())
            continue;
        std::string prh = folder + "/prh.yml";
        if (FileStamp(prh) >= 0) {
            files.push_back(prh);
            break;
        }
    }
    auto merged = std::make_shared<Dictionary>();
    for (const std::string& file : files) {
        long long stamp = FileStamp(file);
        std::shared_ptr<Dictionary> one;
        std::string error;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            CachedDictionary& cached = s.dictionaries[file];
            if (cached.stamp == stamp && cached.dictionary)
                one = cached.dictionary;
        }
        if (!one) {
            one = std::make_shared<Dictionary>();
            if (!LoadDictionaryFile(file, one.get(), &error))
                ShowMessage(s, 1, "brevita: " + error); // once per version of the file
            std::lock_guard<std::mutex> hold(s.lock);
            s.dictionaries[file] = {stamp, one};
        }
        merged->rules.insert(merged->rules.end(), one->rules.begin(), one->rules.end());
        merged->files.insert(merged->files.end(), one->files.begin(), one->files.end());
    }
    return merged;
}

static void SortByPosition(std::vector<LintFinding>& findings)
{
    std::stable_sort(findings.begin(), findings.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.begin < b.begin; });
}

// The whole-check worker: takes the document that is due soonest, checks a copy without the lock, and publishes
// when the document is still the one it checked.
void WholeChecks(Server& s)
{
    std::unique_lock<std::mutex> hold(s.lock);
    for (;;) {
        if (s.due.empty()) {
            s.wake.wait(hold);
            continue;
        }
        auto next = std::min_element(s.due.begin(), s.due.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        if (next->second > Clock::now()) {
            s.wake.wait_until(hold, next->second);
            continue;
        }
        std::string uri = next->first;
        s.due.erase(next);
        auto it = s.docs.find(uri);
        if (it == s.docs.end() || it->second.tooLarge)
            continue;
        std::string text = it->second.text, path = it->second.path;
        bool markdown = it->second.markdown;
        unsigned generation = it->second.generation;
        Settings settings = s.settings;
        hold.unlock();

        settings.lint.markdown = markdown;
        std::shared_ptr<const Dictionary> dictionary = DictionaryFor(s, path, settings.dictionaries);
        LintTally tally;
        std::vector<LintFinding> findings = LintText(text, settings.lint, &tally);
        if (settings.lint.on[FindLintRule("dict")]) {
            std::vector<LintFinding> more = CheckDictionary(*dictionary, text);
            findings.insert(findings.end(), more.begin(), more.end());
        }
        SortByPosition(findings); // the list stays in text order from here on

        hold.lock();
        it = s.docs.find(uri);
        if (it == s.docs.end() || it->second.generation != generation)
            continue; // edited meanwhile: its own whole check is due
        it->second.local.clear();
        for (LintFinding& f : findings) {
            it->second.local.emplace_back();
            it->second.local.back().lint = std::move(f);
        }
        it->second.tally = std::move(tally);
        it->second.dictionary = dictionary;
        Publish(s, it->second);
    }
}

void QueueWholeCheck(Server& s, const std::string& uri, bool now)
{
    s.due[uri] = Clock::now() + (now ? Clock::duration::zero() : kSettle);
    s.wake.notify_all();
}

// The paragraphs in text[begin, end) checked again at once, with the tally of the last whole check.
static void RecheckParagraphs(Server& s, Doc& d, size_t begin, size_t end)
{
    if (end - begin > kMaxParagraphRecheck)
        return;
    LintSettings settings = s.settings.lint;
    settings.markdown = d.markdown;
    bool dictionaryOn = d.dictionary && settings.on[FindLintRule("dict")];
    std::vector<LintFinding> fresh;
    size_t first = 0, last = 0;
    for (size_t at = begin;;) {
        size_t pb, pe;
        LintParagraphRange(d.text, at, &pb, &pe);
        if (at == begin)
            first = pb;
        last = pe;
        std::vector<LintFinding> found = LintParagraph(d.text, at, settings, d.tally);
        fresh.insert(fresh.end(), found.begin(), found.end());
        if (dictionaryOn) {
            found = CheckDictionaryParagraph(*d.dictionary, d.text, pb, pe);
            fresh.insert(fresh.end(), found.begin(), found.end());
        }
        if (pe >= end || pe >= d.text.size())
            break;
        at = pe + 1;
    }
    // The paragraphs' old findings are one stretch of the list (it is in text order): the fresh ones take its place.
    SortByPosition(fresh);
    auto from = std::lower_bound(d.local.begin(), d.local.end(), first,
                                 [](const LocalFinding& l, size_t at) { return l.lint.begin < at; });
    auto to = std::upper_bound(from, d.local.end(), last,
                               [](size_t at, const LocalFinding& l) { return at < l.lint.begin; });
    size_t at = size_t(from - d.local.begin());
    d.local.erase(from, to);
    std::vector<LocalFinding> made;
    made.reserve(fresh.size());
    for (LintFinding& f : fresh) {
        made.emplace_back();
        made.back().lint = std::move(f);
    }
    d.local.insert(d.local.begin() + at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

// text[begin, oldEnd) became text[begin, newEnd): the findings after it move, those in it go (checked again).
// `lineBreak`: the first line break at or after oldEnd before the edit; `lineDelta`: how many lines the edit added.
// A finding past that break keeps its columns and its diagnostic, only the line numbers move.
static void FollowEdit(Doc& d, size_t begin, size_t oldEnd, size_t newEnd, size_t lineBreak, long long lineDelta)
{
    d.local.erase(std::remove_if(d.local.begin(), d.local.end(),
                                 [&](const LocalFinding& l) { return l.lint.end >= begin && l.lint.begin <= oldEnd; }),
                  d.local.end());
    for (LocalFinding& l : d.local) {
        LintFinding& f = l.lint;
        if (f.begin < oldEnd)
            continue;
        bool laterLine = f.begin > lineBreak;
        f.begin = f.begin - oldEnd + newEnd;
        f.end = f.end - oldEnd + newEnd;
        if (!laterLine) {
            l.placed = false;
            l.text.clear();
        } else if (lineDelta && l.placed) {
            l.text.clear();
            l.start.line = size_t((long long)l.start.line + lineDelta);
            l.end.line = size_t((long long)l.end.line + lineDelta);
        }
    }
    TextChange change{begin, oldEnd, newEnd};
    for (Finding& f : d.ai)
        FollowChange(f, change);
}

// --- the documents -------------------------------------------------------------------------------------------------

void Open(Server& s, const json& item)
{
    Doc d;
    d.uri = item.at("uri").get<std::string>();
    d.path = PathOfUri(d.uri);
    d.version = item.value("version", 0LL);
    d.markdown = item.value("languageId", "") == "markdown" || IsMarkdownFileName(d.path) || IsMarkdownFileName(d.uri);
    d.text = item.at("text").get<std::string>();
    d.tally = LintTallyOf("", false);
    if (d.text.size() > kMaxDocument) {
        d.tooLarge = true;
        d.text.clear();
        ShowMessage(s, 2, "brevita: 16 MiB を超える文書は検査しません（" + d.uri + "）");
    }
    d.lines = LineStarts(d.text);
    std::string uri = d.uri;
    s.docs[uri] = std::move(d);
    QueueWholeCheck(s, uri, true);
}

void Change(Server& s, const json& params)
{
    auto it = s.docs.find(params.at("textDocument").at("uri").get<std::string>());
    if (it == s.docs.end())
        return;
    Doc& d = it->second;
    d.version = params["textDocument"].value("version", d.version);
    if (d.tooLarge)
        return;
    size_t touchedBegin = std::string::npos, touchedEnd = 0;
    for (const json& change : params.at("contentChanges")) {
        size_t b = 0, e = d.text.size();
        if (change.contains("range")) {
            b = OffsetOfPosition(d, change["range"].at("start"), s.unit);
            e = std::max(b, OffsetOfPosition(d, change["range"].at("end"), s.unit));
        }
        const std::string& replacement = change.at("text").get_ref<const std::string&>();
        if (d.text.size() - (e - b) + replacement.size() > kMaxDocument) {
            d.tooLarge = true;
            d.text.clear();
            d.local.clear();
            d.ai.clear();
            d.lines = LineStarts(d.text);
            ShowMessage(s, 2, "brevita: 16 MiB を超える文書は検査しません（" + d.uri + "）");
            Publish(s, d);
            return;
        }
        size_t lineBreak = d.text.find_first_of("\r\n", e);
        if (lineBreak != std::string::npos && d.text[lineBreak] == '\r' && lineBreak + 1 < d.text.size() &&
            d.text[lineBreak + 1] == '\n')
            lineBreak++;
        size_t oldLines = d.lines.size();
        d.text.replace(b, e - b, replacement);
        size_t newEnd = b + replacement.size();
        FollowLineStarts(d.lines, d.text, b, e, newEnd);
        FollowEdit(d, b, e, newEnd, lineBreak, (long long)d.lines.size() - (long long)oldLines);
        // The stretch touched so far, moved along by this change.
        if (touchedBegin != std::string::npos && touchedEnd >= e)
            touchedEnd = touchedEnd - e + newEnd;
        touchedBegin = std::min(touchedBegin, b);
        touchedEnd = std::max(touchedEnd, newEnd);
    }
    d.generation++;
    if (touchedBegin != std::string::npos) {
        RecheckParagraphs(s, d, touchedBegin, std::min(touchedEnd, d.text.size()));
        Publish(s, d);
    }
    QueueWholeCheck(s, d.uri, false);
}

void RecheckAll(Server& s)
{
    for (auto& [uri, d] : s.docs)
        QueueWholeCheck(s, uri, true);
}

} // namespace lsp
