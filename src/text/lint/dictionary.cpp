// A team's dictionary: prh's YAML read with yaml-cpp, its patterns compiled with PCRE2 (JIT where there is one).
#include "text/lint/dictionary.h"
#include "text/lint/dictionary_rule.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A dictionary is outside input: nothing in it may hang the program or run it out of memory. YAML's aliases let a
// short file name one long list or string many times, so what is compiled and checked is counted as it is used.
constexpr size_t kMaxFiles = 64;      // one load, imports included
// The chain already holds the outermost file, so imports nest at most fifteen levels below it.
constexpr int kMaxImportDepth = 16;
// The total grows each time a file is read, so a file that two others import counts twice.
constexpr size_t kMaxTextBytes = 1u << 20; // of all the files of one load (yaml-cpp takes ~250 bytes a node)
constexpr size_t kMaxRules = 20000;
constexpr size_t kMaxPatterns = 50000;
constexpr size_t kMaxSpecs = 50000;
constexpr size_t kMaxPatternBytes = 16 * 1024;
constexpr size_t kMaxWorkBytes = 8u << 20; // patterns compiled and spec texts checked, all told

// JavaScript's \s also takes the no-break and ideographic spaces (U+3000 is everywhere in Japanese text); PCRE2's
// takes ASCII only when \d, \w and \b keep JavaScript's ASCII meaning (no PCRE2_UCP).
const std::string kJsSpaces = "\\s\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff";

// Copies a regex body, replacing `\s` with the wider set of spaces. Outside a class the set gets
// brackets of its own; inside one it is spliced in bare, so `[\s,]` stays a single class.
std::string FromJavaScript(const std::string& source)
{
    std::string out;
    bool inClass = false;
    for (size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        // An escape is taken as a pair, so `\[` and `\]` do not flip inClass, and the `s` after an
        // escaped backslash is not taken for `\s`. A lone backslash at the end is copied as it is.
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

// Bytes in the sequence that starts with this lead byte, e.g. 0xE3 gives 3. It must be given the
// first byte of a character; continuation bytes are not told apart.
int Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// In PCRE2 a backslash before ASCII punctuation makes it literal, but before a letter or digit it
// can start an escape, so those stay bare: `C++` becomes `C\+\+`. Bytes from 0x80 up are copied
// untouched, which keeps UTF-8 sequences whole.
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
    // One character class per letter or digit, the rest literal: `A1` becomes `[AＡaａ][1１]`.
    std::string out;
    for (size_t i = 0; i < expected.size();) {
        unsigned char c = expected[i];
        std::string one = expected.substr(i, Utf8Length(c));
        i += one.size();
        unsigned ascii = c;
        if (one.size() == 3 && c == 0xEF) { // full-width ASCII is U+FF01..U+FF5E
            // Decodes the three bytes by hand: EF BC A1 is U+FF21, and less 0xFEE0 that is 0x41,
            // `A`. Other characters led by 0xEF keep the lead byte, which is over 0x7F and so goes
            // the literal way.
            unsigned cp = ((c & 0x0Fu) << 12) | ((one[1] & 0x3Fu) << 6) | (one[2] & 0x3Fu);
            ascii = cp >= 0xFF01 && cp <= 0xFF5E ? cp - 0xFEE0 : c;
        }
        // Full-width punctuation such as ！ folds to ASCII too, but is no letter or digit, so it is
        // written in the width it came in.
        if (ascii >= 0x80 || !std::isalnum(static_cast<int>(ascii))) {
            AppendLiteral(out, one);
            continue;
        }
        std::string forms(1, static_cast<char>(std::toupper(static_cast<int>(ascii))));
        if (std::isalpha(static_cast<int>(ascii)))
            forms += static_cast<char>(std::tolower(static_cast<int>(ascii)));
        out += '[';
        for (char form : forms) {
            // The reverse of the decoding above: `a` is 0x61, its wide form U+FF41, written as EF
            // BD 81.
            unsigned wide = static_cast<unsigned char>(form) + 0xFEE0;
            out += {form, static_cast<char>(0xE0 | (wide >> 12)), static_cast<char>(0x80 | ((wide >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (wide & 0x3F))};
        }
        out += ']';
    }
    return out;
}

// Returns null and sets *error when PCRE2 refuses the pattern; *error is left alone on success.
DictionaryCode Compile(const std::string& pattern, uint32_t options, std::string* error)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // Measured on the final pattern, after spreading and escaping have lengthened it. A longer one
    // fails to compile and is reported like a syntax error.
    pcre2_set_max_pattern_length(context, kMaxPatternBytes);
    pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX); // \u{...} as in JavaScript
    // JavaScript's meanings: \uXXXX, [] and [^], a reference to a group not set matches nothing. Matching is by
    // line, so ^ and $ are at line ends; \C could split a UTF-8 sequence.
    options |= PCRE2_UTF | PCRE2_MULTILINE | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
               PCRE2_NEVER_BACKSLASH_C;
    int status;
    PCRE2_SIZE offset;
    auto source = reinterpret_cast<PCRE2_SPTR>(pattern.data());
    DictionaryCode code(pcre2_compile(source, pattern.size(), options, &status, &offset, context));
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

std::string Quote(const std::string& s)
{
    return "「" + s + "」";
}

// The state of one load, shared by the recursive LoadFile calls. The counters are never reset
// between files, so the limits hold for the whole import tree. `read` is a reference and must
// outlive the loader.
struct Loader
{
    const DictionaryReader& read;
    std::vector<std::string> chain; // the files being read, outermost first
    size_t files = 0, rules = 0, patterns = 0, specs = 0, textBytes = 0, workBytes = 0;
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

// The first test matters: looking up a missing key in a const node gives an invalid node, and
// asking that for its type throws.
bool IsScalar(const YAML::Node& node)
{
    return node && node.IsScalar();
}

// Compiles one pattern and appends it to the rule. `spread` marks an expected form that stands in
// for a missing pattern; otherwise the source is a `/body/flags` regex or plain text.
bool Loader::AddPattern(const YAML::Node& node, const std::string& source, bool spread, bool wordBoundary,
                        const std::string& path, DictionaryRule* rule)
{
    // Counted before compiling, so a source repeated through aliases is charged on each use.
    if (++patterns > kMaxPatterns || (workBytes += source.size()) > kMaxWorkBytes)
        return Fail(path, node.Mark(), "パターンが多すぎます");
    std::string pattern;
    uint32_t options = 0;
    uint64_t lead = 0; // a plain pattern starts with known characters
    size_t close = source.rfind('/');
    std::string flags = close != std::string::npos ? source.substr(close + 1) : "";
    // Plain text may hold slashes as well: `/usr/bin` would have the flags `bin`, and since `b` is
    // not a flag it is taken literally. `close > 1` asks for a body that is not empty, so `//i` is
    // plain text.
    bool regex = !spread && source.size() > 2 && source[0] == '/' && close > 1 &&
                 flags.find_first_not_of("dgimsuyv") == std::string::npos; // an expected form is never one
    if (regex) {
        for (char flag : flags) {
            // Both letters are in the accepted set above so that such a pattern gets this message
            // instead of passing for plain text.
            if (flag == 'y' || flag == 'v')
                return Fail(path, node.Mark(), std::string("正規表現のフラグ ") + flag + " には対応していません");
            options |= flag == 'i' ? PCRE2_CASELESS : flag == 's' ? PCRE2_DOTALL : 0; // g, m, u, d: always so
        }
        pattern = FromJavaScript(source.substr(1, close - 1));
    } else if (source.empty()) {
        return Fail(path, node.Mark(), "空のパターンです");
    } else {
        spread ? void(pattern = Spread(source)) : AppendLiteral(pattern, source);
        // A regex keeps lead 0, as its first characters cannot be read off the source.
        lead = DictionaryLead(source);
    }
    // The group makes both boundaries hold for each alternative: `a|b` becomes `\b(?:a|b)\b`. It
    // does not capture, so the group numbers that regexpMustEmpty refers to stay the same.
    if (wordBoundary)
        pattern = "\\b(?:" + pattern + ")\\b";
    std::string why;
    DictionaryCode code = Compile(pattern, options, &why);
    if (!code)
        return Fail(path, node.Mark(), "パターン " + source + " を読めません: " + why);
    // The three lists run in parallel, one entry per pattern, so they must grow together. The
    // source is kept as written because ignoreRules is compared with it.
    rule->sources.push_back(source);
    rule->patterns.push_back(std::move(code));
    rule->leads.push_back(lead);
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
    // as<bool>() throws on a value that is not a boolean; LoadDictionary catches it.
    bool wordBoundary = options && options.IsMap() && options["wordBoundary"] && options["wordBoundary"].as<bool>();
    for (const char* key : {"pattern", "patterns"}) {
        const YAML::Node list = node[key];
        if (!list || list.IsNull())
            continue;
        if (!list.IsScalar() && !list.IsSequence())
            return Fail(path, list.Mark(), std::string(key) + " は文字列かその並びです");
        // A scalar is handled as a list of one. An empty sequence adds nothing, so the rule falls
        // back to its expected form below.
        for (size_t k = 0; k < (list.IsScalar() ? 1 : list.size()); ++k) {
            const YAML::Node item = list.IsScalar() ? list : list[k];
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
        // At most six digits are converted, so stoul cannot overflow, and the result is capped:
        // `$2` gives 2, `$123` gives 99.
        rule->mustEmpty = static_cast<uint32_t>(std::min<size_t>(std::stoul("0" + s.substr(1, 6)), 99));
    }
    // The rule's own prh text comes first. An expected form with `$` may refer to groups, which
    // would mean little to a reader, so it gets a general sentence instead of being quoted.
    std::string why = IsScalar(node["prh"])                             ? node["prh"].Scalar()
                      : rule->expected.find('$') != std::string::npos ? std::string("辞書の表記にそろえます")
                                                                        : Quote(rule->expected) + "にそろえます";
    rule->message = why + "（辞書 " + fileName + "）";
    const YAML::Node specs = node["specs"];
    if (specs && !specs.IsNull() && !specs.IsSequence())
        return Fail(path, specs.Mark(), "specs は from と to の並びです");
    DictionaryMatcher m;
    std::vector<DictionaryHit> hits;
    for (size_t i = 0; specs && i < specs.size(); ++i) {
        const YAML::Node spec = specs[i];
        if (!spec.IsMap() || !IsScalar(spec["from"]) || !IsScalar(spec["to"]))
            return Fail(path, spec.Mark(), "specs の要素には from と to があります");
        if (++this->specs > kMaxSpecs || (workBytes += spec["from"].Scalar().size()) > kMaxWorkBytes)
            return Fail(path, spec.Mark(), "specs が多すぎます");
        const std::string& from = spec["from"].Scalar();
        const std::string& to = spec["to"].Scalar();
        // The patterns are compiled with PCRE2_UTF, which needs a valid UTF-8 subject.
        if (ValidUtf8Prefix(from.data(), from.size()) != from.size())
            return Fail(path, spec.Mark(), "specs の from が UTF-8 ではありません");
        if (!DictionaryRuleHits(*rule, from.data(), from.size(), m, &hits))
            return Fail(path, spec.Mark(), "パターンが複雑すぎて" + Quote(from) + "を調べきれません");
        // Rebuilds the text with the replacements in place: for `abXcd` and a hit [2, 3) that
        // gives `Y`, it appends `ab`, `Y`, then the tail `cd`. This relies on hits that are in
        // order and do not overlap, or `h.begin - done` would wrap around.
        std::string got;
        size_t done = 0;
        for (const DictionaryHit& h : hits) {
            got.append(from, done, h.begin - done);
            got += h.replacement;
            done = h.end;
        }
        got.append(from, done);
        // One unmet spec fails the whole load, not just this rule.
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
    // A bare entry is compared with the patterns. A rule without patterns has its expected form as
    // its source, so a bare entry can name that too. In a map, either key is enough to match.
    const YAML::Node pattern = ignore.IsMap() ? ignore["pattern"] : ignore;
    const YAML::Node expected = ignore.IsMap() ? ignore["expected"] : YAML::Node();
    if (IsScalar(expected) && expected.Scalar() == rule.expected)
        return true;
    return IsScalar(pattern) &&
           std::find(rule.sources.begin(), rule.sources.end(), pattern.Scalar()) != rule.sources.end();
}

// Appends the file's own rules first, then those of its imports in list order. It calls itself for
// each import, with `imports` false when the importing entry has disableImports.
bool Loader::LoadFile(std::string_view text, const std::string& path, bool imports,
                      std::vector<std::shared_ptr<const DictionaryRule>>* out)
{
    // Checked before parsing, since the node tree takes far more memory than the text.
    if ((textBytes += text.size()) > kMaxTextBytes)
        return Fail(path, YAML::Mark(), "辞書が大きすぎます（imports も合わせて 1 MiB まで）");
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
        return Fail(path, e.mark, "YAML として読めません（" + e.msg + "）");
    }
    // An empty file, or one with comments alone, is a valid dictionary without rules.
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
        // Relative to the importing file, not the working directory: `../common.yml` in
        // `dict/main.yml` is `common.yml`. Normalizing lets different spellings of a path compare
        // equal in the cycle check; it works on the text of the path and does not resolve symbolic
        // links.
        fs::path target = (fs::u8path(path).parent_path() / fs::u8path(name.Scalar())).lexically_normal();
        std::string targetPath = target.u8string();
        // The chain holds the files still being read, so importing a file twice side by side is no
        // cycle; its rules are then loaded twice.
        if (std::find(chain.begin(), chain.end(), targetPath) != chain.end())
            return Fail(path, item.Mark(), Quote(name.Scalar()) + "の imports が循環しています");
        if (chain.size() >= kMaxImportDepth || ++files > kMaxFiles)
            return Fail(path, item.Mark(), "imports が深すぎるか多すぎます");
        std::string imported, why;
        if (!read(targetPath, &imported, &why))
            return Fail(path, item.Mark(), "imports の" + Quote(name.Scalar()) + "を読めません（" + why + "）");
        bool further = !(item.IsMap() && item["disableImports"] && item["disableImports"].as<bool>());
        // Collected apart from `out` so that ignoreRules filters what this import brings, its
        // nested imports included, and leaves the rules loaded earlier alone.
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

// Adds to the dictionary, so several files can be loaded into one by calling this in turn. Rules
// gather in a local list first, and a failed load leaves the dictionary as it was.
bool LoadDictionary(std::string_view text, const std::string& path, const DictionaryReader& read,
                    Dictionary* dictionary, std::string* error)
{
    // The chain starts with the outermost path, normalized like the import targets, so an import
    // that leads back to it is caught. The zeros follow the order of Loader's counters.
    Loader loader{read, {fs::u8path(path).lexically_normal().u8string()}, 0, 0, 0, 0, 0, 0, {}};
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
