// Manuscript files, their encodings and line breaks, the draft file, and where the program keeps its files.
#include "client/api_key.h"
#include "client/app_dirs.h"
#include "client/draft_store.h"
#include "client/manuscript_file.h"
#include "client/private_file.h"
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <tuple>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

static const std::string kSjisNihongo = "\x93\xfa\x96\x7b\x8c\xea"; // 日本語 in CP932

TEST(DecodeManuscript, KeepsHowTheFileWasWritten)
{
    struct Case {
        std::string bytes;
        std::string text;
        TextEncoding encoding;
        bool bom, crlf;
    } cases[] = {
        {"", "", TextEncoding::Utf8, false, false},
        {"吾輩は猫である。\n名前はまだ無い。", "吾輩は猫である。\n名前はまだ無い。", TextEncoding::Utf8, false, false},
        {"\xEF\xBB\xBF" "本文\n", "本文\n", TextEncoding::Utf8, true, false},
        {"\xEF\xBB\xBF", "", TextEncoding::Utf8, true, false},
        {"一行目\r\n二行目\r\n", "一行目\n二行目\n", TextEncoding::Utf8, false, true},
        {"\xEF\xBB\xBF" "a\r\nb", "a\nb", TextEncoding::Utf8, true, true},
        {"混在\r\nした\n改行", "混在\r\nした\n改行", TextEncoding::Utf8, false, false}, // mixed: bytes kept
        {"末尾だけ\r", "末尾だけ\r", TextEncoding::Utf8, false, false},
        {"𠮷野家 😀", "𠮷野家 😀", TextEncoding::Utf8, false, false},
        {kSjisNihongo, "日本語", TextEncoding::Cp932, false, false},
        {kSjisNihongo + "\r\n\x83\x65\x83\x58\x83\x67\r\n", "日本語\nテスト\n", TextEncoding::Cp932, false, true},
        {"\x87\x40\x81\x5f", "①＼", TextEncoding::Cp932, false, false}, // NEC row 13 and the full-width backslash
        {"abc\\~", "abc\\~", TextEncoding::Utf8, false, false},
    };
    for (const Case& c : cases) {
        std::string text, error, bytes;
        FileFormat format;
        ASSERT_TRUE(DecodeManuscript(c.bytes, text, format, error)) << c.bytes << ": " << error;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(format.encoding, c.encoding) << c.text;
        EXPECT_EQ(format.bom, c.bom) << c.text;
        EXPECT_EQ(format.crlf, c.crlf) << c.text;
        ASSERT_TRUE(EncodeManuscript(text, format, bytes));
        EXPECT_EQ(bytes, c.bytes) << "written back differently: " << c.text;
    }
}

// CP932 spells some characters twice: NEC row 13 against JIS row 2, NEC-selected IBM against IBM extensions. A file
// keeps whichever it used, also when it mixes them, and new text takes the file's spelling.
TEST(Cp932, DuplicateCodesSurviveARoundTrip)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\x87\x9A", "∵"}, {"\xFA\x5B", "∵"}, {"\x81\xE6", "∵"},       // NEC row 13, IBM, JIS
        {"\xFA\x54", "￢"}, {"\xEE\xF9", "￢"}, {"\x81\xCA", "￢"},       // IBM, NEC-selected IBM, JIS
        {"\xED\x40", "纊"}, {"\xFA\x5C", "纊"},                          // NEC-selected IBM, IBM
        {"\xEE\xEF", "ⅰ"}, {"\xFA\x40", "ⅰ"},                            // small roman numerals
        {"\xFA\x4A", "Ⅰ"}, {"\x87\x54", "Ⅰ"},                            // capital roman numerals
        {"\xFA\x58", "㈱"}, {"\x87\x8A", "㈱"}, {"\xFA\x59", "№"}, {"\x87\x82", "№"},
        {"\x87\x90\x87\x91\x87\x92\x87\x95\x87\x96\x87\x97\x87\x9B\x87\x9C", "≒≡∫√⊥∠∩∪"},
        {"\xEE\xFA\xEE\xFB\xEE\xFC\xFB\xFC\xEE\xEC", "￤＇＂髙黑"},
        {"\x87\x9A\x81\xE6\xFA\x5B\x87\x9A\r\n\xED\x40" "a\xFA\x5C", "∵∵∵∵\n纊a纊"}, // mixed in one file
    };
    for (const Case& c : cases) {
        std::string text, error, bytes;
        FileFormat format;
        ASSERT_TRUE(DecodeManuscript(c.bytes, text, format, error)) << c.text;
        EXPECT_EQ(text, c.text);
        ASSERT_TRUE(EncodeManuscript(text, format, bytes));
        EXPECT_EQ(bytes, c.bytes) << "written back differently: " << c.text;
    }
    // Typed after opening: the file's spelling, not the encoder's.
    std::string text, error, bytes;
    FileFormat format;
    ASSERT_TRUE(DecodeManuscript("\x87\x9A\xED\x40", text, format, error));
    ASSERT_TRUE(EncodeManuscript("∵纊と∵纊", format, bytes));
    EXPECT_EQ(bytes, "\x87\x9A\xED\x40\x82\xC6\x87\x9A\xED\x40");
}

TEST(DecodeManuscript, RefusesWhatIsNotText)
{
    const std::string cases[] = {
        std::string("text\0more", 9),           // a NUL: a binary file
        "\xFF\xFE" "a\0b\0",                      // UTF-16
        "\xEF\xBB\xBF" + kSjisNihongo,            // a UTF-8 mark before bytes that are not UTF-8
        "\x93",                                   // CP932 cut in the middle of a character
        "\x81\x20",                               // a lead byte without its trail byte
        "\xC0\xAF\x85\x40",                       // overlong UTF-8, and a CP932 code with no character
        "\xED\xA0\x80\xA0",                       // a UTF-8 surrogate
    };
    for (const std::string& bytes : cases) {
        std::string text = "kept", error;
        FileFormat format;
        EXPECT_FALSE(DecodeManuscript(bytes, text, format, error)) << "decoded as: " << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(EncodeManuscript, Cp932RefusesCharactersItLacks)
{
    FileFormat cp932{TextEncoding::Cp932, false, false, {}};
    for (const char* text : {"𠮷", "😀", "한국어", "\xE2\x82"}) {
        std::string bytes;
        EXPECT_FALSE(EncodeManuscript(text, cp932, bytes)) << text;
    }
    std::string bytes;
    EXPECT_TRUE(EncodeManuscript("日本語", cp932, bytes));
    EXPECT_EQ(bytes, kSjisNihongo);
}

// glibc's and Windows' CP932 encoders write some characters as look-alikes or drop them: each is named with its
// place, and a save of such a text leaves the file as it was.
TEST(EncodeManuscript, Cp932NamesWhatWouldNotReadBackAndLeavesTheFileAlone)
{
    FileFormat cp932{TextEncoding::Cp932, false, true, {}};
    struct Case {
        std::string text;
        std::string described; // "" when the text saves and reads back identical
    } cases[] = {
        {"¥1,000〜2,000−5℃", "¥ (1 行 1 文字目)、〜 (1 行 7 文字目)、− (1 行 13 文字目)"},
        {"£¢¬\n—‖‾", "£ (1 行 1 文字目)、¢ (1 行 2 文字目)、¬ (1 行 3 文字目)、— (2 行 1 文字目)、‖ (2 行 2 文字目)、"
                     "‾ (2 行 3 文字目)"},
        {"旗\xF3\xA0\x81\xA7", "U+E0067 (1 行 2 文字目)"}, // a tag character: nothing to see, named by its code
        {"𠮷野家", "𠮷 (1 行 1 文字目)"},
        {"＼1,000～2,000－5℃ ―∥￣", ""}, // the characters CP932 does hold for those
        {"日本語\n\n末尾", ""},
    };
    ScopedWorkDir dir;
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(EncodeManuscript(c.text, cp932, bytes), c.described.empty()) << c.text;
        EXPECT_EQ(DescribeUnencodable(UnencodableCharacters(c.text, cp932)), c.described);
        WriteFile("a.txt", kSjisNihongo + "\r\n");
        SaveOutcome saved = SaveManuscript("a.txt", c.text, cp932);
        EXPECT_EQ(saved.ok, c.described.empty()) << c.text;
        EXPECT_EQ(saved.needsUtf8, !c.described.empty()) << c.text;
        EXPECT_EQ(DescribeUnencodable(saved.unencodable), c.described);
        if (saved.ok) { // what was written reads back as the very text
            OpenedManuscript back = OpenManuscript("a.txt");
            EXPECT_EQ(back.text, c.text);
        } else {
            EXPECT_EQ(ReadFile("a.txt"), kSjisNihongo + "\r\n");
        }
    }
    EXPECT_TRUE(UnencodableCharacters("¥〜", FileFormat()).empty()); // UTF-8 holds everything
    std::vector<Unencodable> many(12, {0, 3, 4, "¥"});
    EXPECT_EQ(DescribeUnencodable(many, 2), "¥ (3 行 4 文字目)、¥ (3 行 4 文字目) ほか 10 か所");
}

// What a file was when read or written: a write elsewhere changes it, a touch alone does not.
TEST(FileStamp, TellsAFileWrittenElsewhere)
{
    ScopedWorkDir dir;
    WriteFile("a.txt", "原稿");
    OpenedManuscript opened = OpenManuscript("a.txt");
    ASSERT_TRUE(opened.stamp.known);
    EXPECT_TRUE(SameContent(opened.stamp, ReadFileStamp("a.txt")));
    fs::last_write_time("a.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_TRUE(SameContent(opened.stamp, ReadFileStamp("a.txt")));
    WriteFile("a.txt", "原稿!"); // another program's save
    EXPECT_FALSE(SameContent(opened.stamp, ReadFileStamp("a.txt")));
    WriteFile("a.txt", "原稚"); // the same size, other bytes
    EXPECT_FALSE(SameContent(opened.stamp, ReadFileStamp("a.txt")));
    SaveOutcome saved = SaveManuscript("a.txt", "保存した", FileFormat());
    ASSERT_TRUE(saved.ok);
    EXPECT_TRUE(SameContent(saved.stamp, ReadFileStamp("a.txt")));
    fs::remove("a.txt");
    EXPECT_FALSE(SameContent(saved.stamp, ReadFileStamp("a.txt"))); // gone counts as changed
}

TEST(ManuscriptFile, OpenAndSaveAreByteExact)
{
    ScopedWorkDir dir;
    const std::string files[] = {
        "UTF-8 の原稿\n二行目",
        "\xEF\xBB\xBF" "BOM 付き\n",
        "改行は\r\nCRLF\r\n",
        kSjisNihongo + "\r\n" + kSjisNihongo + "\r\n",
    };
    for (const std::string& bytes : files) {
        WriteFile("article.txt", bytes);
        OpenedManuscript opened = OpenManuscript("article.txt");
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(opened.notice.empty(), opened.format.encoding == TextEncoding::Utf8);
        SaveOutcome saved = SaveManuscript("article.txt", opened.text, opened.format);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(ReadFile("article.txt"), bytes);
        EXPECT_TRUE(OnlyFileLeft("article.txt"));
    }
}

TEST(ManuscriptFile, EditedCp932StaysCp932WithItsLineBreaks)
{
    ScopedWorkDir dir;
    WriteFile("a.txt", kSjisNihongo + "\r\n");
    OpenedManuscript opened = OpenManuscript("a.txt");
    ASSERT_TRUE(opened.ok);
    ASSERT_TRUE(SaveManuscript("a.txt", opened.text + "日本語\n", opened.format).ok);
    EXPECT_EQ(ReadFile("a.txt"), kSjisNihongo + "\r\n" + kSjisNihongo + "\r\n");

    SaveOutcome refused = SaveManuscript("a.txt", "𠮷", opened.format);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.needsUtf8);
    EXPECT_EQ(ReadFile("a.txt"), kSjisNihongo + "\r\n" + kSjisNihongo + "\r\n");
}

TEST(ManuscriptFile, OpenFailuresSayWhyAndChangeNothing)
{
    ScopedWorkDir dir;
    fs::create_directory("folder.txt");
    WriteFile("binary.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    WriteFile("huge.txt", std::string(kMaxManuscriptBytes + 1, 'a'));
    for (const char* path : {"missing.txt", "folder.txt", "binary.txt", "huge.txt"}) {
        OpenedManuscript opened = OpenManuscript(path);
        EXPECT_FALSE(opened.ok) << path;
        EXPECT_EQ(opened.error.rfind("ファイルを開けませんでした", 0), 0u) << opened.error;
    }
}

TEST(ManuscriptFile, TwentyMebibytesRoundTrip)
{
    ScopedWorkDir dir;
    std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n";
    std::string bytes;
    while (bytes.size() < (20u << 20))
        bytes += line;
    WriteFile("big.txt", bytes);
    OpenedManuscript opened = OpenManuscript("big.txt");
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(opened.format.crlf);
    ASSERT_TRUE(SaveManuscript("big.txt", opened.text, opened.format).ok);
    EXPECT_TRUE(ReadFile("big.txt") == bytes);
}

TEST(ManuscriptFile, VanishedFolderIsReported)
{
    ScopedWorkDir dir;
    SaveOutcome saved = SaveManuscript("gone/article.txt", "原稿", FileFormat());
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.needsUtf8);
    EXPECT_EQ(saved.error.rfind("保存できませんでした", 0), 0u) << saved.error;
}

TEST(Draft, SerializedDraftComesBackWhole)
{
    FileFormat kept{TextEncoding::Cp932, false, true, {{0x81E6, {0x879A}}, {0xFA5C, {0xED40, 0xFA5C, 0xED40}}}};
    Draft cases[] = {
        {"", "", false, {}, {}},
        {"\n\n{\"path\":\"x\"}\n本文", "/home/u/原稿.txt", true, {TextEncoding::Cp932, false, true, {}}, {}},
        {"末尾\r\n", "C:\\Users\\u\\a.md", false, {TextEncoding::Utf8, true, false, {}}, {}},
        {"∵纊", "/home/u/a.txt", true, kept, {}},
    };
    for (const Draft& draft : cases) {
        Draft back;
        ASSERT_TRUE(ParseDraft(SerializeDraft(draft), back));
        EXPECT_EQ(back.text, draft.text);
        EXPECT_EQ(back.path, draft.path);
        EXPECT_EQ(back.modified, draft.modified);
        EXPECT_EQ(back.format.encoding, draft.format.encoding);
        EXPECT_EQ(back.format.bom, draft.format.bom);
        EXPECT_EQ(back.format.crlf, draft.format.crlf);
        EXPECT_EQ(back.format.cp932Codes, draft.format.cp932Codes);
    }
    // A Linux file name is any bytes, kept as they are; a Windows name is UTF-16, so there such a draft is damaged.
    Draft bytesName{"本文", "/home/u/\xB8\xB6\xB9\xC6.txt", true, {}, {}}, back;
#ifdef _WIN32
    EXPECT_FALSE(ParseDraft(SerializeDraft(bytesName), back));
#else
    ASSERT_TRUE(ParseDraft(SerializeDraft(bytesName), back));
    EXPECT_EQ(back.path, bytesName.path);
#endif
    // Drafts written before names were kept as bytes, and headers with fields left out, still read.
    Draft old;
    ASSERT_TRUE(ParseDraft("{\"path\":\"/a.txt\",\"modified\":false}\ntext", old));
    EXPECT_EQ(old.path, "/a.txt");
    EXPECT_FALSE(old.modified);
    ASSERT_TRUE(ParseDraft("{}\n", old));
    EXPECT_TRUE(old.modified);
    EXPECT_TRUE(old.ignored.empty());
    // What 無視 set aside comes back with its place and text; an entry that cannot be read is left out, not the draft.
    Draft withIgnored;
    withIgnored.text = "見れる";
    withIgnored.ignored = {{"local", "ra-nuki", 0, 9, "見れる"}, {"ai", "文法", 3, 3, ""}};
    ASSERT_TRUE(ParseDraft(SerializeDraft(withIgnored), back));
    ASSERT_EQ(back.ignored.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const IgnoredFinding &want = withIgnored.ignored[i], &got = back.ignored[i];
        EXPECT_EQ(std::tie(got.source, got.rule, got.begin, got.end, got.expected),
                  std::tie(want.source, want.rule, want.begin, want.end, want.expected));
    }
    ASSERT_TRUE(ParseDraft("{\"ignored\":[{\"source\":\"local\",\"rule\":\"x\",\"begin\":-1,\"end\":2,\"expected\":\"a\"},"
                           "{\"source\":5},7,{\"source\":\"ai\",\"rule\":\"y\",\"begin\":2,\"end\":1,\"expected\":\"\"},"
                           "{\"source\":\"ai\",\"rule\":\"z\",\"begin\":0,\"end\":1,\"expected\":\"t\"}]}\ntext",
                           old));
    ASSERT_EQ(old.ignored.size(), 1u);
    EXPECT_EQ(old.ignored[0].rule, "z");
    EXPECT_EQ(old.text, "text");
    ASSERT_TRUE(ParseDraft("{\"ignored\":\"none\"}\ntext", old));
    EXPECT_TRUE(old.ignored.empty());
    // Damaged: refused, never thrown.
    Draft ignored;
    for (const char* bytes : {"", "no meta line", "[1,2]\ntext", "{broken\ntext", "{\"path\":5}\ntext",
                              "{\"modified\":\"yes\"}\n", "{\"bom\":1}\n", "{\"crlf\":null}\n", "{\"encoding\":[]}\n",
                              "{\"path_bytes\":\"zz\"}\n", "{\"path_bytes\":\"abc\"}\n", "{\"path_bytes\":7}\n",
                              "{\"cp932_codes\":[1]}\n", "{\"cp932_codes\":{\"81E6\":\"\"}}\n",
                              "{\"cp932_codes\":{\"81E6\":5}}\n", "{\"cp932_codes\":{\"xyz\":\"879A\"}}\n",
                              "{\"cp932_codes\":{\"81E6\":\"879A 0x12\"}}\n", "\"just a string\"\n",
                              "{\"path_bytes\":\"2f6100\"}\n", "{\"path\":\"/a\\u0000b\"}\n"})
        EXPECT_FALSE(ParseDraft(bytes, ignored)) << bytes;
}

// The header carries the format's version and the file's stamp; a later format is told apart from a damaged draft,
// and a draft cut inside a character comes back with U+FFFD in its place.
TEST(Draft, VersionStampAndDamagedText)
{
    Draft draft;
    draft.text = "本文";
    draft.path = "/a.txt";
    draft.modified = true;
    draft.stamp = StampOfBytes("原稿", 1234567890123);
    std::string bytes = SerializeDraft(draft);
    EXPECT_NE(bytes.substr(0, bytes.find('\n')).find("\"version\":2"), std::string::npos) << bytes;
    Draft back;
    ASSERT_EQ(ReadDraftBytes(bytes, back), DraftRead::Ok);
    EXPECT_TRUE(back.stamp.known);
    EXPECT_EQ(std::tie(back.stamp.size, back.stamp.mtime, back.stamp.hash),
              std::tie(draft.stamp.size, draft.stamp.mtime, draft.stamp.hash));
    EXPECT_FALSE(back.repaired);
    struct Case {
        std::string bytes;
        DraftRead read;
        std::string text; // with Ok
        bool repaired;
    } cases[] = {
        {"{\"version\":1}\nold", DraftRead::Ok, "old", false},
        {"{\"path\":\"/a.txt\"}\nno version", DraftRead::Ok, "no version", false},
        {"{\"version\":3}\nlater", DraftRead::Newer, "", false},
        {"{\"version\":2,\"required\":[\"comments\"]}\nlater", DraftRead::Newer, "", false},
        {"{\"version\":2,\"required\":[\"suggestions\"]}\nknown", DraftRead::Ok, "known", false},
        {"{\"version\":2,\"required\":\"path\"}\nlater", DraftRead::Newer, "", false},
        {"{\"version\":2,\"required\":[\"path\",\"file\"],\"extra\":1}\nknown", DraftRead::Ok, "known", false},
        {"{\"version\":\"2\"}\nx", DraftRead::Damaged, "", false},
        {"{\"version\":0}\nx", DraftRead::Damaged, "", false},
        {"{\"version\":2,\"file\":{\"size\":-1}}\nstamp unknown", DraftRead::Ok, "stamp unknown", false},
        {"{}\n\xE6\x9C\xAC\xE6", DraftRead::Ok, "本\xEF\xBF\xBD", true},                  // cut inside 文
        {"{}\na\xFF\xC0\x80" "b", DraftRead::Ok, "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b", true}, // stray, overlong
    };
    for (const Case& c : cases) {
        Draft read;
        ASSERT_EQ(ReadDraftBytes(c.bytes, read), c.read) << c.bytes;
        if (c.read != DraftRead::Ok)
            continue;
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.repaired, c.repaired) << c.bytes;
    }
}

// A suggestions check kept with the draft comes back with each item's place in the draft's own text and its state;
// a draft without one (an older program's) has none; one that cannot be read is left out and the text still reads.
TEST(Draft, SuggestionListComesBackWithItsPlaces)
{
    const std::string text = "冒頭。以外と短い。食べれる。𠮷野家。";
    auto at = [&](const char* what) { return text.find(what); };
    auto check = std::make_shared<KeptCheck>();
    check->summary = "## 総評\n読みやすい文章です。";
    check->model = "gemini-2.5-flash";
    check->notes = "一部の指摘は届きませんでした";
    check->items = {{"誤字脱字", "以外と", "意外と", "誤変換", true},
                    {"文法", "食べれる", "食べられる", "ら抜き\n言葉", true},
                    {"表現", "𠮷野家", "", "削除", true},
                    {"構成", "全体", "", "", false},
                    {"その他", "\"引用\"", "「引用」", "記号, カンマ", true}};
    Draft draft;
    draft.text = text;
    draft.suggestions.check = check;
    draft.suggestions.shown = true;
    draft.suggestions.places = {{true, at("以外と"), at("以外と") + 9, "以外と", "意外と", 'o'},
                                {true, at("食べれる"), at("食べれる") + 12, "食べれる", "食べられる", 'i'},
                                {true, at("𠮷"), at("𠮷") + 10, "𠮷野家", "", 'a'},
                                {false, 0, 0, "", "", 'n'},
                                {true, 0, 3, "x", "「引用」", 's'}};
    Draft back;
    ASSERT_TRUE(ParseDraft(SerializeDraft(draft), back));
    EXPECT_EQ(back.text, text);
    EXPECT_FALSE(back.suggestionsDropped);
    ASSERT_TRUE(back.suggestions.check);
    EXPECT_TRUE(back.suggestions.shown);
    EXPECT_EQ(std::tie(back.suggestions.check->summary, back.suggestions.check->model, back.suggestions.check->notes),
              std::tie(check->summary, check->model, check->notes));
    ASSERT_EQ(back.suggestions.check->items.size(), check->items.size());
    ASSERT_EQ(back.suggestions.places.size(), check->items.size());
    for (size_t i = 0; i < check->items.size(); ++i) {
        const KeptSuggestion &want = check->items[i], &got = back.suggestions.check->items[i];
        EXPECT_EQ(std::tie(got.category, got.original, got.replacement, got.reason, got.applicable),
                  std::tie(want.category, want.original, want.replacement, want.reason, want.applicable));
        const KeptPlace &where = draft.suggestions.places[i], &found = back.suggestions.places[i];
        EXPECT_EQ(std::tie(found.placed, found.begin, found.end, found.expected, found.fixed, found.state),
                  std::tie(where.placed, where.begin, where.end, where.expected, where.fixed, where.state))
            << i;
    }
    std::string header = SerializeDraft(draft).substr(0, SerializeDraft(draft).find('\n'));
    for (const char* state : {"\"open\"", "\"ignored\"", "\"applied\"", "\"not_found\"", "\"stale\""})
        EXPECT_NE(header.find(state), std::string::npos) << state; // readable by other programs too
    EXPECT_EQ(header.find("required"), std::string::npos);           // an older program still reads the text

    // An empty list stays a list; a draft without the field has none.
    auto empty = std::make_shared<KeptCheck>();
    draft.suggestions = {empty, {}, false};
    ASSERT_TRUE(ParseDraft(SerializeDraft(draft), back));
    ASSERT_TRUE(back.suggestions.check);
    EXPECT_TRUE(back.suggestions.check->items.empty());
    ASSERT_TRUE(ParseDraft("{\"version\":2}\n本文", back));
    EXPECT_FALSE(back.suggestions.check);
    EXPECT_FALSE(back.suggestionsDropped);

    // A place outside the text or inside a character is forgotten (the item is located anew), not the list.
    ASSERT_TRUE(ParseDraft("{\"suggestions\":{\"items\":[{\"original\":\"本\",\"begin\":1,\"end\":3},"
                           "{\"original\":\"文\",\"begin\":3,\"end\":99},{\"original\":\"本文\",\"begin\":0,"
                           "\"end\":6,\"expected\":\"本文\",\"state\":\"applied\"}]}}\n本文",
                           back));
    ASSERT_EQ(back.suggestions.places.size(), 3u);
    EXPECT_FALSE(back.suggestions.places[0].placed);
    EXPECT_FALSE(back.suggestions.places[1].placed);
    EXPECT_TRUE(back.suggestions.places[2].placed);
    EXPECT_EQ(back.suggestions.places[2].state, 'a');

    // Damaged: the text reads, the list is dropped and the reader is told.
    for (const char* bytes : {"{\"suggestions\":[]}\n本文", "{\"suggestions\":{\"items\":{}}}\n本文",
                              "{\"suggestions\":{}}\n本文", "{\"suggestions\":{\"items\":[5]}}\n本文",
                              "{\"suggestions\":{\"items\":[{\"original\":1}]}}\n本文",
                              "{\"suggestions\":{\"items\":[{\"begin\":0}]}}\n本文",
                              "{\"suggestions\":{\"items\":[{\"begin\":-1,\"end\":2}]}}\n本文",
                              "{\"suggestions\":{\"items\":[{\"state\":\"done\"}]}}\n本文",
                              "{\"suggestions\":{\"summary\":7,\"items\":[]}}\n本文"}) {
        ASSERT_TRUE(ParseDraft(bytes, back)) << bytes;
        EXPECT_EQ(back.text, "本文");
        EXPECT_TRUE(back.suggestionsDropped) << bytes;
        EXPECT_FALSE(back.suggestions.check) << bytes;
    }
}

// Sets a file's time `age` before now.
static void Age(const std::string& path, std::chrono::minutes age)
{
    fs::last_write_time(fs::u8path(path), fs::file_time_type::clock::now() - age);
}

// A damaged newest draft never stops a start: it is renamed and kept, and the next readable one is used.
TEST(Draft, DamagedDraftsAreSetAsideAndTheNextOneRestored)
{
    ScopedWorkDir dir;
    fs::create_directories("drafts/draft-folder.txt"); // the newest: the others are aged below
    WriteFile("drafts/draft-typed.txt", "{\"path\":5}\nlost?");
    WriteFile("drafts/draft-cut.txt", "no header");
    WriteFile("drafts/draft-good.txt", SerializeDraft({"読める下書き", "", true, {}, {}}));
    WriteFile("drafts/draft-older.txt", SerializeDraft({"もっと古い", "", true, {}, {}}));
    Age("drafts/draft-typed.txt", std::chrono::minutes(2));
    Age("drafts/draft-cut.txt", std::chrono::minutes(3));
    Age("drafts/draft-good.txt", std::chrono::minutes(4));
    Age("drafts/draft-older.txt", std::chrono::minutes(5));

    Draft restored;
    DraftClaim claim;
    ASSERT_TRUE(ClaimDraft("drafts", true, restored, &claim));
    EXPECT_EQ(restored.text, "読める下書き");
    EXPECT_EQ(claim.setAside, "damaged-folder.txt, damaged-typed.txt, damaged-cut.txt");
    FinishDraft();
    EXPECT_EQ(ReadFile("drafts/damaged-typed.txt"), "{\"path\":5}\nlost?"); // kept for a person to look at
    EXPECT_TRUE(fs::is_directory("drafts/damaged-folder.txt"));
    for (const char* gone : {"drafts/draft-typed.txt", "drafts/draft-typed.lock", "drafts/draft-cut.txt"})
        EXPECT_FALSE(fs::exists(gone)) << gone;

    // The next start finds nothing to trip over and restores what is left.
    ASSERT_TRUE(ClaimDraft("drafts", true, restored, &claim));
    EXPECT_EQ(claim.setAside, "");
    FinishDraft();
}

// A newer program's draft is left byte-identical (not restored, renamed nor rewritten); a damaged text is restored
// repaired, its original bytes kept beside it.
TEST(Draft, NewerDraftsStayAsTheyAreAndDamagedTextIsKept)
{
    ScopedWorkDir dir;
    fs::create_directories("drafts");
    const std::string newer = "{\"version\":9,\"path\":\"\",\"suggestions\":[]}\n新しい形式";
    const std::string cut = "{\"version\":2,\"modified\":true}\n途中で切れた\xE6\x96";
    WriteFile("drafts/draft-newer.txt", newer);
    WriteFile("drafts/draft-cut.txt", cut);
    Age("drafts/draft-cut.txt", std::chrono::minutes(2));

    Draft restored;
    DraftClaim claim;
    ASSERT_TRUE(ClaimDraft("drafts", true, restored, &claim));
    EXPECT_TRUE(claim.newer);
    EXPECT_TRUE(restored.repaired);
    EXPECT_EQ(restored.text, "途中で切れた\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(claim.keptAs, "damaged-cut.txt");
    EXPECT_EQ(ReadFile("drafts/damaged-cut.txt"), cut);
    EXPECT_EQ(WriteDraft(restored), "");
    FinishDraft();
    EXPECT_EQ(ReadFile("drafts/draft-newer.txt"), newer);
    EXPECT_EQ(ReadFile("drafts/damaged-cut.txt"), cut); // the repaired draft went to its own file
    EXPECT_NE(ReadFile("drafts/draft-cut.txt"), cut);

    // Nothing else to restore: the newer one is still not taken, and still says so.
    fs::remove("drafts/draft-cut.txt");
    EXPECT_FALSE(ClaimDraft("drafts", true, restored, &claim));
    EXPECT_TRUE(claim.newer);
    FinishDraft();
    EXPECT_EQ(ReadFile("drafts/draft-newer.txt"), newer);
}

// A file's unsaved draft that no window owns is found when the file opens, if it is newer than the file.
TEST(Draft, UnsavedDraftOfAFileIsFoundWhenItIsNewer)
{
    ScopedWorkDir dir;
    WriteFile("article.txt", "saved");
    WriteFile("other.txt", "other");
    std::string article = fs::absolute("article.txt").u8string(), other = fs::absolute("other.txt").u8string();
    struct Case {
        Draft draft;
        int fileAgeMinutes;
        bool held;
        bool found;
    } cases[] = {
        {{"unsaved", article, true, {}, {}}, 60, false, true},
        {{"unsaved", article, true, {}, {}}, 60, true, false},  // a running window's
        {{"unsaved", article, true, {}, {}}, 0, false, false},  // the file was written after the draft
        {{"saved", article, false, {}, {}}, 60, false, false},  // nothing unsaved in it
        {{"unsaved", other, true, {}, {}}, 60, false, false},   // another file's
        {{"unsaved", "", true, {}, {}}, 60, false, false},      // never had a file
    };
    for (const Case& c : cases) {
        fs::remove_all("drafts");
        fs::create_directory("drafts");
        WriteFile("drafts/draft-1.txt", SerializeDraft(c.draft));
        Age("drafts/draft-1.txt", std::chrono::minutes(1));
        Age("article.txt", std::chrono::minutes(c.fileAgeMinutes));
        long long lock = c.held ? TryLockFile("drafts/draft-1.lock") : -1;
        HeldDraft found;
        EXPECT_EQ(FindUnsavedDraft("drafts", "article.txt", found), c.found) << c.draft.path << c.fileAgeMinutes;
        EXPECT_EQ(found.lock != -1, c.found);
        UnlockFile(lock);
        if (c.found) {
            EXPECT_EQ(found.draft.text, "unsaved");
            HeldDraft other; // held while the user decides: nobody else is offered it
            EXPECT_FALSE(FindUnsavedDraft("drafts", "article.txt", other));
            ReleaseDraft(found, false);
            EXPECT_TRUE(FindUnsavedDraft("drafts", "article.txt", found));
            ReleaseDraft(found, true);
            EXPECT_FALSE(fs::exists("drafts/draft-1.txt"));
        }
    }
}

TEST(AppDirs, TheRuleForWhereFilesGo)
{
    AppDirs perUser{"/home/u/.config/brevita", "/home/u/.local/state/brevita"};
    struct Case {
        bool workDirHasOurFiles;
        const char* brevitaHome;
        AppDirs expected;
    } cases[] = {
        {false, "", {"/home/u/.config/brevita", "/home/u/.local/state/brevita/drafts"}},
        {true, "", {"/work", "/work/drafts"}},
        {false, "/portable", {"/portable", "/portable/drafts"}},
        {true, "/portable", {"/work", "/work/drafts"}}, // files already in the working directory stay in use
    };
    for (const Case& c : cases) {
        AppDirs dirs = ChooseAppDirs("/work", c.workDirHasOurFiles, c.brevitaHome, perUser);
        EXPECT_EQ(fs::u8path(dirs.config), fs::u8path(c.expected.config));
        EXPECT_EQ(fs::u8path(dirs.state), fs::u8path(c.expected.state));
    }
}

TEST(AppDirs, KeyFileFollowsTheWorkingDirectoryThenBrevitaHome)
{
    ScopedWorkDir dir;
    std::string home = MakeTempDir();
    ScopedEnv brevitaHome("BREVITA_HOME", home.c_str());
    EXPECT_EQ(fs::u8path(KeyFilePath()), fs::u8path(home) / "api_key.txt");
    ASSERT_TRUE(SaveApiKey("AIzaHomeKey").ok);
    EXPECT_EQ(ReadFile((fs::u8path(home) / "api_key.txt").u8string()), "AIzaHomeKey");
    EXPECT_TRUE(OnlyFileLeft("")); // nothing landed in the working directory

    WriteFile("imgui.ini", ""); // an earlier version's files here: everything stays here
    EXPECT_EQ(fs::u8path(KeyFilePath()), fs::current_path() / "api_key.txt");
    EXPECT_EQ(fs::u8path(IniFilePath()), fs::current_path() / "imgui.ini");
    EXPECT_EQ(GetApiKey(), "");
    fs::remove_all(home);
}

TEST(SaveApiKey, RemovesTemporariesAKilledSaveLeft)
{
    ScopedWorkDir dir;
    WriteFile("api_key.txt", "old");
    const char* stale[] = {"api_key.txt.123.tmp", "api_key.txt.9.tmp"};
    const char* others[] = {"api_key.txt.bak", "notes.tmp", "api_key.txt.tmp.keep", "imgui.ini"};
    for (const char* name : stale)
        WriteFile(name, "AIzaHalfSavedKey");
    for (const char* name : others)
        WriteFile(name, "mine");
    ASSERT_TRUE(SaveApiKey("new").ok);
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : others)
        EXPECT_EQ(ReadFile(name), "mine") << name;
}

TEST(GetApiKey, AnOverlongLineIsRefusedNotRead)
{
    ScopedWorkDir dir;
    struct Case {
        std::string file;
        std::string key;
    } cases[] = {
        {std::string(4096, 'k'), std::string(4096, 'k')},
        {std::string(4096, 'k') + "\r\nrest", std::string(4096, 'k')},
        {"\xEF\xBB\xBF" + std::string(4096, 'k') + "\r\n", std::string(4096, 'k')},
        {std::string(4097, 'k'), kOversizedKey},
        {std::string(1 << 20, 'k'), kOversizedKey},
    };
    for (const Case& c : cases) {
        WriteFile("api_key.txt", c.file);
        EXPECT_EQ(GetApiKey(), c.key) << c.file.size();
    }
}

// The folder is replaced by a file under the writer's feet: POSIX lets a held lock file go with its folder, Windows
// keeps it (and the folder) while it is open, so this runs on POSIX only.
#ifndef _WIN32
// Polls `condition` until it holds or the deadline passes.
static bool Within(std::chrono::milliseconds deadline, const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(DraftWriter, AFailedWriteIsReportedAndRetriedUntilItGoesThrough)
{
    ScopedWorkDir dir;
    Draft ignored;
    ClaimDraft("drafts", false, ignored);
    fs::remove_all("drafts");
    WriteFile("drafts", "a file where the folder was");
    StartDraftWriter();
    DraftChanged("書きかけの原稿", "", true, {});
    EXPECT_TRUE(Within(std::chrono::seconds(10), [] { return !DraftWriteError().empty(); }));

    fs::remove("drafts");
    EXPECT_TRUE(Within(std::chrono::seconds(10), [] { return DraftWriteError().empty(); }));
    FinishDraft();
    std::vector<std::string> texts;
    for (const fs::directory_entry& entry : fs::directory_iterator("drafts")) {
        Draft draft;
        if (entry.path().extension() == ".txt" && ParseDraft(ReadFile(entry.path().string()), draft))
            texts.push_back(draft.text);
    }
    EXPECT_EQ(texts, std::vector<std::string>{"書きかけの原稿"});
}
#endif
