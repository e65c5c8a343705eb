// A team's dictionary: prh's YAML read with yaml-cpp, its patterns compiled with PCRE2 (JIT where there is one).
#include "text/lint/dictionary.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A dictionary is outside input: nothing in it may hang the program or run it out of memory.
constexpr size_t kMaxFiles = 64;      // one load, imports included
constexpr int kMaxImportDepth = 16;
constexpr size_t kMaxRules = 50000;
constexpr size_t kMaxPatterns = 200000;
constexpr size_t kMaxSpecs = 200000;
constexpr size_t kMaxPatternBytes = 16 * 1024;
constexpr uint32_t kMatchLimit = 1000000, kDepthLimit = 10000, kHeapLimitKiB = 64 * 1024;

struct CodeFree
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

// One match of a rule: where, and what the expected form makes of it.
struct Hit
{
    size_t begin, end, pattern;
    std::string replacement;
};

} // namespace

struct DictionaryRule
{
    std::string expected, message;
    std::vector<std::string> sources; // the patterns as written (an import's ignoreRules names them so)
    std::vector<Code> patterns;       // at one place an earlier pattern wins, as in prh's alternation
    uint32_t mustEmpty = 0;           // regexpMustEmpty: $N, the group that must be empty for a match to count
};

namespace {

// JavaScript's \s also takes the no-break and ideographic spaces (U+3000 is everywhere in Japanese text); PCRE2's
// takes ASCII only when \d, \w and \b keep JavaScript's ASCII meaning (no PCRE2_UCP).
const std::string kJsSpaces = "\\s\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff";

std::string FromJavaScript(const std::string& source)
{
    std::string out;
    bool inClass = false;
    for (size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        if (c == '\\' && i + 1 < source.size()) {
            char next = source[++i];
            if (next == 's')
                out += inClass ? kJsSpaces : "[" + kJsSpaces + "]";
            else if (next == 'S' && !inClass)
                out += "[^" + kJsSpaces + "]";
            else
                out.append({c, next});
            continue;
        }
        if (c == '[' || c == ']')
            inClass = c == '['; // JavaScript has no nested classes, and `]` always ends one
        out += c;
    }
    return out;
}

int Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The longest prefix that is well-formed UTF-8 (PCRE2 is then spared checking the text again for every match).
size_t ValidUtf8(const unsigned char* s, size_t size)
{
    size_t i = 0;
    while (i < size) {
        unsigned char c = s[i];
        int n = Utf8Length(c);
        if ((c >= 0x80 && c < 0xC2) || c > 0xF4 || i + n > size)
            return i;
        unsigned char c1 = n > 1 ? s[i + 1] : 0x80;
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
            return i;
        for (int k = 1; k < n; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += n;
    }
    return i;
}

void AppendLiteral(std::string& out, const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x80 && !std::isalnum(static_cast<unsigned char>(c)))
            out += '\\';
        out += c;
    }
}

// prh's pattern for a rule with only `expected`: ASCII letters and digits in either case and either width.
std::string Spread(const std::string& expected)
{
    std::string out;
    for (size_t i = 0; i < expected.size();) {
        unsigned char c = expected[i];
        std::string one = expected.substr(i, Utf8Length(c));
        i += one.size();
        unsigned ascii = c;
        if (one.size() == 3 && c == 0xEF) { // full-width ASCII is U+FF01..U+FF5E
            unsigned cp = ((c & 0x0Fu) << 12) | ((one[1] & 0x3Fu) << 6) | (one[2] & 0x3Fu);
            ascii = cp >= 0xFF01 && cp <= 0xFF5E ? cp - 0xFEE0 : c;
        }
        if (ascii >= 0x80 || !std::isalnum(static_cast<int>(ascii))) {
            AppendLiteral(out, one);
            continue;
        }
        std::string forms(1, static_cast<char>(std::toupper(static_cast<int>(ascii))));
        if (std::isalpha(static_cast<int>(ascii)))
            forms += static_cast<char>(std::tolower(static_cast<int>(ascii)));
        out += '[';
        for (char form : forms) {
            unsigned wide = static_cast<unsigned char>(form) + 0xFEE0;
            out += {form, static_cast<char>(0xE0 | (wide >> 12)), static_cast<char>(0x80 | ((wide >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (wide & 0x3F))};
        }
        out += ']';
    }
    return out;
}

Code Compile(const std::string& pattern, uint32_t options, std::string* error)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    pcre2_set_max_pattern_length(context, kMaxPatternBytes);
    pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX); // \u{...} as in JavaScript
    // JavaScript's meanings: \uXXXX, [] and [^], a reference to a group not set matches nothing. Matching is by
    // line, so ^ and $ are at line ends; \C could split a UTF-8 sequence.
    options |= PCRE2_UTF | PCRE2_MULTILINE | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
               PCRE2_NEVER_BACKSLASH_C;
    int status;
    PCRE2_SIZE offset;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &status, &offset,
                            context));
    pcre2_compile_context_free(context);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(status, message, sizeof message);
        *error = reinterpret_cast<char*>(message);
        return nullptr;
    }
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE); // without a JIT the interpreter runs it
    return code;
}

// Match data and limits for one check, on the thread that runs it.
struct Matcher
{
    pcre2_match_data* data = pcre2_match_data_create(100, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    Matcher()
    {
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
    }
    ~Matcher()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
};

// JavaScript's replacement patterns in `expected`: $$, $&, $1..$99, $<name>.
std::string Expand(const std::string& expected, const pcre2_code* code, const char* s, const PCRE2_SIZE* ov,
                   uint32_t pairs)
{
    if (expected.find('$') == std::string::npos)
        return expected;
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::string out;
    auto group = [&](uint32_t g) {
        if (g < pairs && ov[2 * g] != PCRE2_UNSET)
            out.append(s + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        char next = i + 1 < expected.size() ? expected[i + 1] : 0;
        if (expected[i] != '$' || !next) {
            out += expected[i];
        } else if (next == '$' || next == '&') {
            next == '$' ? void(out += '$') : group(0);
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(next))) {
            uint32_t g = next - '0';
            size_t used = 1;
            char after = i + 2 < expected.size() ? expected[i + 2] : 0;
            if (std::isdigit(static_cast<unsigned char>(after)) && g * 10 + (after - '0') <= groups && g * 10 + (after - '0') > 0)
                g = g * 10 + (after - '0'), used = 2;
            if (g >= 1 && g <= groups) {
                group(g);
                i += used;
            } else {
                out += '$';
            }
        } else if (size_t close = expected.find('>', i); next == '<' && close != std::string::npos) {
            std::string name = expected.substr(i + 2, close - i - 2);
            int g = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
            if (g <= 0) {
                out += '$';
                continue;
            }
            group(static_cast<uint32_t>(g));
            i = close;
        } else {
            out += '$';
        }
    }
    return out;
}

// Every match of one rule in s[0, size), leftmost first, none overlapping, none across a line break and none empty.
// False when a pattern gave up on a limit (the rest of the text goes unchecked by it).
bool RuleHits(const DictionaryRule& rule, const char* s, size_t size, Matcher& m, std::vector<Hit>* hits)
{
    hits->clear();
    bool complete = true;
    for (size_t p = 0; p < rule.patterns.size(); ++p) {
        const pcre2_code* code = rule.patterns[p].get();
        for (size_t at = 0; at <= size;) {
            auto subject = reinterpret_cast<PCRE2_SPTR>(s);
            int rc = pcre2_match(code, subject, size, at, PCRE2_NO_UTF_CHECK, m.data, m.context);
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
            size_t lineEnd = rc < 0 ? size : std::min(std::string_view(s, size).find_first_of("\r\n", ov[0]), size);
            if (rc >= 0 && ov[1] > lineEnd) { // across a line break: again, in that line alone
                rc = pcre2_match(code, subject, lineEnd, ov[0], PCRE2_NO_UTF_CHECK, m.data, m.context);
                if (rc == PCRE2_ERROR_NOMATCH || (rc >= 0 && ov[1] <= ov[0])) {
                    at = lineEnd + 1;
                    continue;
                }
            }
            if (rc < 0) {
                complete = complete && rc == PCRE2_ERROR_NOMATCH;
                break;
            }
            uint32_t pairs = pcre2_get_ovector_count(m.data);
            size_t begin = ov[0], end = ov[1];
            if (end <= begin) { // empty (or turned around by \K): on to the next character
                at = std::max(at, begin) + 1;
                while (at < size && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
                    ++at;
                continue;
            }
            uint32_t g = rule.mustEmpty;
            bool counts = !g || g >= pairs || ov[2 * g] == PCRE2_UNSET || ov[2 * g] == ov[2 * g + 1];
            hits->push_back({begin, end, p, counts ? Expand(rule.expected, code, s, ov, pairs) : std::string(s + begin, end - begin)});
            at = end;
        }
    }
    if (rule.patterns.size() > 1) {
        std::sort(hits->begin(), hits->end(), [](const Hit& a, const Hit& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.pattern < b.pattern;
        });
        std::vector<Hit> all = std::move(*hits);
        hits->clear();
        for (Hit& h : all)
            if (hits->empty() || h.begin >= hits->back().end)
                hits->push_back(std::move(h));
    }
    return complete;
}

std::string Quote(const std::string& s)
{
    return "「" + s + "」";
}

struct Loader
{
    const DictionaryReader& read;
    std::vector<std::string> chain; // the files being read, outermost first
    size_t files = 0, rules = 0, patterns = 0, specs = 0;
    std::string error;

    bool Fail(const std::string& path, const YAML::Mark& mark, const std::string& message)
    {
        error = path + ":" + std::to_string(mark.line >= 0 ? mark.line + 1 : 1) + ": " + message;
        return false;
    }
    bool LoadFile(std::string_view text, const std::string& path, bool imports,
                  std::vector<std::shared_ptr<const DictionaryRule>>* out);
    bool LoadRule(const YAML::Node& node, const std::string& path, const std::string& fileName,
                  std::shared_ptr<DictionaryRule>* out);
    bool AddPattern(const YAML::Node& node, const std::string& source, bool spread, bool wordBoundary,
                    const std::string& path, DictionaryRule* rule);
};

bool IsScalar(const YAML::Node& node)
{
    return node && node.IsScalar();
}

bool Loader::AddPattern(const YAML::Node& node, const std::string& source, bool spread, bool wordBoundary,
                        const std::string& path, DictionaryRule* rule)
{
    if (++patterns > kMaxPatterns)
        return Fail(path, node.Mark(), "パターンが多すぎます");
    std::string pattern;
    uint32_t options = 0;
    size_t close = source.rfind('/');
    std::string flags = close != std::string::npos ? source.substr(close + 1) : "";
    if (source.size() > 2 && source[0] == '/' && close > 1 && flags.find_first_not_of("dgimsuyv") == std::string::npos) {
        for (char flag : flags) {
            if (flag == 'y' || flag == 'v')
                return Fail(path, node.Mark(), std::string("正規表現のフラグ ") + flag + " には対応していません");
            options |= flag == 'i' ? PCRE2_CASELESS : flag == 's' ? PCRE2_DOTALL : 0; // g, m, u, d: always so
        }
        pattern = FromJavaScript(source.substr(1, close - 1));
    } else if (source.empty()) {
        return Fail(path, node.Mark(), "空のパターンです");
    } else if (spread) {
        pattern = Spread(source);
    } else {
        AppendLiteral(pattern, source);
    }
    if (wordBoundary)
        pattern = "\\b(?:" + pattern + ")\\b";
    std::string why;
    Code code = Compile(pattern, options, &why);
    if (!code)
        return Fail(path, node.Mark(), "パターン " + source + " を読めません: " + why);
    rule->sources.push_back(source);
    rule->patterns.push_back(std::move(code));
    return true;
}

bool Loader::LoadRule(const YAML::Node& node, const std::string& path, const std::string& fileName,
                      std::shared_ptr<DictionaryRule>* out)
{
    if (!node.IsMap())
        return Fail(path, node.Mark(), "rules の要素は expected などを持つマップです");
    if (++rules > kMaxRules)
        return Fail(path, node.Mark(), "ルールが多すぎます");
    auto rule = std::make_shared<DictionaryRule>();
    const YAML::Node expected = node["expected"];
    if (!IsScalar(expected))
        return Fail(path, node.Mark(), "ルールに expected がありません");
    rule->expected = expected.Scalar();
    const YAML::Node options = node["options"];
    bool wordBoundary = options && options.IsMap() && options["wordBoundary"] && options["wordBoundary"].as<bool>();
    for (const char* key : {"pattern", "patterns"}) {
        const YAML::Node list = node[key];
        if (!list || list.IsNull())
            continue;
        if (!list.IsScalar() && !list.IsSequence())
            return Fail(path, list.Mark(), std::string(key) + " は文字列かその並びです");
        for (const YAML::Node& item : list.IsScalar() ? std::vector<YAML::Node>{list} : list.as<std::vector<YAML::Node>>()) {
            if (!item.IsScalar())
                return Fail(path, item.Mark(), std::string(key) + " は文字列かその並びです");
            if (!AddPattern(item, item.Scalar(), false, wordBoundary, path, rule.get()))
                return false;
        }
    }
    if (rule->patterns.empty() && !AddPattern(expected, rule->expected, true, wordBoundary, path, rule.get()))
        return false;
    if (const YAML::Node must = node["regexpMustEmpty"]; IsScalar(must)) {
        const std::string& s = must.Scalar();
        if (s.size() < 2 || s[0] != '$' || s.find_first_not_of("0123456789", 1) != std::string::npos)
            return Fail(path, must.Mark(), "regexpMustEmpty は $1 のようにグループを指します");
        rule->mustEmpty = static_cast<uint32_t>(std::min<size_t>(std::stoul("0" + s.substr(1, 6)), 99));
    }
    std::string why = IsScalar(node["prh"]) ? node["prh"].Scalar() : "「" + rule->expected + "」にそろえます";
    rule->message = why + "（辞書 " + fileName + "）";
    const YAML::Node specs = node["specs"];
    if (specs && !specs.IsNull() && !specs.IsSequence())
        return Fail(path, specs.Mark(), "specs は from と to の並びです");
    Matcher m;
    std::vector<Hit> hits;
    for (size_t i = 0; specs && i < specs.size(); ++i) {
        const YAML::Node spec = specs[i];
        if (!spec.IsMap() || !IsScalar(spec["from"]) || !IsScalar(spec["to"]))
            return Fail(path, spec.Mark(), "specs の要素には from と to があります");
        if (++this->specs > kMaxSpecs)
            return Fail(path, spec.Mark(), "specs が多すぎます");
        const std::string& from = spec["from"].Scalar();
        const std::string& to = spec["to"].Scalar();
        if (ValidUtf8(reinterpret_cast<const unsigned char*>(from.data()), from.size()) != from.size())
            return Fail(path, spec.Mark(), "specs の from が UTF-8 ではありません");
        if (!RuleHits(*rule, from.data(), from.size(), m, &hits))
            return Fail(path, spec.Mark(), "パターンが複雑すぎて" + Quote(from) + "を調べきれません");
        std::string got;
        size_t done = 0;
        for (const Hit& h : hits) {
            got.append(from, done, h.begin - done);
            got += h.replacement;
            done = h.end;
        }
        got.append(from, done);
        if (got != to)
            return Fail(path, spec.Mark(), "specs を満たしません: " + Quote(from) + "は" + Quote(to) + "になるはずが" + Quote(got) +
                                               "になります");
    }
    *out = std::move(rule);
    return true;
}

// Whether an import's ignoreRules entry names the rule: by a pattern as written, or by its expected form.
bool Ignored(const DictionaryRule& rule, const YAML::Node& ignore)
{
    const YAML::Node pattern = ignore.IsMap() ? ignore["pattern"] : ignore;
    const YAML::Node expected = ignore.IsMap() ? ignore["expected"] : YAML::Node();
    if (IsScalar(expected) && expected.Scalar() == rule.expected)
        return true;
    return IsScalar(pattern) &&
           std::find(rule.sources.begin(), rule.sources.end(), pattern.Scalar()) != rule.sources.end();
}

bool Loader::LoadFile(std::string_view text, const std::string& path, bool imports,
                      std::vector<std::shared_ptr<const DictionaryRule>>* out)
{
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
        return Fail(path, e.mark, "YAML として読めません（" + e.msg + "）");
    }
    if (root.IsNull())
        return true;
    if (!root.IsMap())
        return Fail(path, root.Mark(), "辞書は version、rules、imports を持つマップです");
    if (const YAML::Node version = root["version"]; version && (!version.IsScalar() || version.Scalar() != "1"))
        return Fail(path, version.Mark(), "version は 1 だけに対応しています");
    std::string fileName = fs::u8path(path).filename().u8string();
    const YAML::Node rules = root["rules"];
    if (rules && !rules.IsNull() && !rules.IsSequence())
        return Fail(path, rules.Mark(), "rules はルールの並びです");
    for (size_t i = 0; rules && i < rules.size(); ++i) {
        std::shared_ptr<DictionaryRule> rule;
        if (!LoadRule(rules[i], path, fileName, &rule))
            return false;
        out->push_back(std::move(rule));
    }
    const YAML::Node list = root["imports"];
    if (!imports || !list || list.IsNull())
        return true;
    if (!list.IsSequence())
        return Fail(path, list.Mark(), "imports はファイルの並びです");
    for (size_t i = 0; i < list.size(); ++i) {
        const YAML::Node item = list[i];
        const YAML::Node name = item.IsMap() ? item["path"] : item;
        if (!IsScalar(name) || name.Scalar().empty())
            return Fail(path, item.Mark(), "imports の要素はファイルのパスです");
        fs::path target = (fs::u8path(path).parent_path() / fs::u8path(name.Scalar())).lexically_normal();
        std::string targetPath = target.u8string();
        if (std::find(chain.begin(), chain.end(), targetPath) != chain.end())
            return Fail(path, item.Mark(), Quote(name.Scalar()) + "の imports が循環しています");
        if (chain.size() >= kMaxImportDepth || ++files > kMaxFiles)
            return Fail(path, item.Mark(), "imports が深すぎるか多すぎます");
        std::string imported, why;
        if (!read(targetPath, &imported, &why))
            return Fail(path, item.Mark(), "imports の" + Quote(name.Scalar()) + "を読めません（" + why + "）");
        bool further = !(item.IsMap() && item["disableImports"] && item["disableImports"].as<bool>());
        std::vector<std::shared_ptr<const DictionaryRule>> got;
        chain.push_back(targetPath);
        bool ok = LoadFile(imported, targetPath, further, &got);
        chain.pop_back();
        if (!ok)
            return false;
        const YAML::Node ignore = item.IsMap() ? item["ignoreRules"] : YAML::Node();
        for (std::shared_ptr<const DictionaryRule>& rule : got) {
            bool dropped = false;
            for (size_t k = 0; ignore && ignore.IsSequence() && k < ignore.size() && !dropped; ++k)
                dropped = Ignored(*rule, ignore[k]);
            if (!dropped)
                out->push_back(std::move(rule));
        }
    }
    return true;
}

} // namespace

bool LoadDictionary(std::string_view text, const std::string& path, const DictionaryReader& read,
                    Dictionary* dictionary, std::string* error)
{
    Loader loader{read, {fs::u8path(path).lexically_normal().u8string()}, 0, 0, 0, 0, {}};
    std::vector<std::shared_ptr<const DictionaryRule>> rules;
    bool ok;
    try {
        ok = loader.LoadFile(text, path, true, &rules);
    } catch (const YAML::Exception& e) { // a value of the wrong kind, as<bool>() of "maybe"
        ok = loader.Fail(path, e.mark, "辞書を読めません（" + e.msg + "）");
    }
    if (!ok) {
        *error = loader.error;
        return false;
    }
    dictionary->rules.insert(dictionary->rules.end(), rules.begin(), rules.end());
    dictionary->files.push_back(path);
    return true;
}

std::vector<LintFinding> CheckDictionary(const Dictionary& dictionary, std::string_view text)
{
    std::vector<LintFinding> found;
    if (dictionary.rules.empty())
        return found;
    Matcher m;
    std::vector<Hit> hits;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t run = 0; run < text.size(); ++run) { // each stretch of valid UTF-8, a stray byte between them
        size_t size = ValidUtf8(bytes + run, text.size() - run);
        for (const std::shared_ptr<const DictionaryRule>& rule : dictionary.rules) {
            RuleHits(*rule, text.data() + run, size, m, &hits);
            for (Hit& h : hits) {
                if (text.compare(run + h.begin, h.end - h.begin, h.replacement) == 0)
                    continue; // already the expected form
                LintFinding f;
                f.rule = "dict";
                f.begin = run + h.begin;
                f.end = run + h.end;
                f.message = rule->message;
                f.hasFix = true;
                f.fix = std::move(h.replacement);
                found.push_back(std::move(f));
            }
        }
        run += size;
    }
    // Of overlapping findings the one that starts first stays, then the earlier rule's.
    std::stable_sort(found.begin(), found.end(), [](const LintFinding& a, const LintFinding& b) {
        return a.begin < b.begin;
    });
    std::vector<LintFinding> kept;
    for (LintFinding& f : found)
        if (kept.empty() || f.begin >= kept.back().end)
            kept.push_back(std::move(f));
    return kept;
}
