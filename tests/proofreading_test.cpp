/*
 * Pins down the proofreading client from the request it builds to the text the user reads. Request
 * bodies are compared as exact strings or parsed again to inspect the thinking settings.
 * InterpretReply is fed a status and a body directly, so those cases need no connection, and its
 * result pairs a text with isAdvice, which separates advice from an error message. The last test
 * runs Proofread itself against a key file and environment variables, with cases that must end in
 * an error text.
 */
#include "client/proofreading.h"
#include "client/suggestions_request.h"
#include "support/test_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The doubled backslashes leave a literal backslash and n in this string, because it is compared
// with serialized JSON, where a line break appears in escaped form.
static const std::string kPrefixJson =
    "あなたはプロの編集者です。以下の文章を校正し、改善点、誤字脱字、より良い表現の提案をリスト形式で教えてください。\\n\\n";
// Ends in a real line break, after which the reply body follows unchanged.
static const std::string kUnexpected = "エラー: 予期しないレスポンス形式です。\n";

// A bare object member without enclosing braces, so that it can be spliced in after the contents
// array.
static const std::string kSafetyJson =
    R"("safetySettings":[{"category":"HARM_CATEGORY_HARASSMENT","threshold":"OFF"},)"
    R"({"category":"HARM_CATEGORY_HATE_SPEECH","threshold":"OFF"},)"
    R"({"category":"HARM_CATEGORY_SEXUALLY_EXPLICIT","threshold":"OFF"},)"
    R"({"category":"HARM_CATEGORY_DANGEROUS_CONTENT","threshold":"OFF"}])";

TEST(RequestBody, IsTheCompactDocumentWithRawUtf8)
{
    // A model that does not think: the prompt and the safety settings only.
    EXPECT_EQ(BuildRequestBody("a", "gemini-2.0-flash"),
              "{\"contents\":[{\"parts\":[{\"text\":\"" + kPrefixJson + "a\"}]}]," + kSafetyJson + "}");
    // Quote, backslash, tab and line break must be escaped, while the two characters beyond the
    // BMP stay as raw UTF-8.
    EXPECT_EQ(BuildRequestBody("\"引用\" \\ \t改行\n𠮷🙂", "gemini-2.0-flash"),
              "{\"contents\":[{\"parts\":[{\"text\":\"" + kPrefixJson +
                  "\\\"引用\\\" \\\\ \\t改行\\n𠮷🙂\"}]}]," + kSafetyJson + "}");
}

// Generation 3 and later names get a thinkingLevel, while 2.5 names get a thinkingBudget in
// numbers: 512 for Low, 2048 for Medium, 8192 for High. Earlier generations, names without a
// readable generation and the tts model get no setting. The generation is not a single digit:
// gemini-12.5-pro must count as later than 3, not as 1.
TEST(RequestBody, ThinkingFollowsTheModelsFamily)
{
    // config is the expected thinkingConfig as dumped text; "null" stands for a request that has
    // none.
    struct Case {
        const char* model;
        Thinking thinking;
        const char* config;
    } cases[] = {
        {"gemini-flash-latest", Thinking::Low, R"({"includeThoughts":true,"thinkingLevel":"LOW"})"},
        {"gemini-flash-lite-latest", Thinking::High, R"({"includeThoughts":true,"thinkingLevel":"HIGH"})"},
        {"gemini-3-flash-preview", Thinking::Medium, R"({"includeThoughts":true,"thinkingLevel":"MEDIUM"})"},
        {"gemini-3-pro-preview", Thinking::Medium, R"({"includeThoughts":true,"thinkingLevel":"HIGH"})"}, // LOW, HIGH only
        {"gemini-3.8-flash", Thinking::Low, R"({"includeThoughts":true,"thinkingLevel":"LOW"})"},
        {"gemini-4-neon", Thinking::Medium, R"({"includeThoughts":true,"thinkingLevel":"MEDIUM"})"},
        {"gemini-4-carbon", Thinking::High, R"({"includeThoughts":true,"thinkingLevel":"HIGH"})"},
        {"gemini-12.5-pro", Thinking::Low, R"({"includeThoughts":true,"thinkingLevel":"LOW"})"}, // a later family too
        {"gemini-2.5-flash", Thinking::Low, R"({"includeThoughts":true,"thinkingBudget":512})"},
        {"gemini-2.5-flash-lite", Thinking::Medium, R"({"includeThoughts":true,"thinkingBudget":2048})"},
        {"gemini-2.5-pro", Thinking::High, R"({"includeThoughts":true,"thinkingBudget":8192})"},
        {"gemini-2.0-flash", Thinking::High, "null"},
        {"gemini-1.5-pro-002", Thinking::High, "null"},
        {"gemini-3.10-flash", Thinking::Low, R"({"includeThoughts":true,"thinkingLevel":"LOW"})"},
        {"gemini-x.5-flash", Thinking::Low, "null"}, // not a generation number
        {"gemma-3-27b-it", Thinking::Low, "null"},
        {"gemini-2.5-flash-preview-tts", Thinking::Low, "null"},
    };
    for (const Case& c : cases) {
        // Both kinds of request must carry the same thinking settings for the same model and
        // level.
        for (const std::string& body : {BuildRequestBody("原稿", c.model, c.thinking),
                                        BuildSuggestionsRequestBody("原稿", c.model, c.thinking)}) {
            nlohmann::json request = nlohmann::json::parse(body);
            // The chained defaults turn a missing generationConfig or thinkingConfig into a JSON
            // null, so absence dumps as "null" instead of throwing.
            nlohmann::json config = request.value("generationConfig", nlohmann::json::object()).value("thinkingConfig", nlohmann::json());
            // nlohmann::json keeps object keys sorted, so includeThoughts comes before
            // thinkingLevel here whatever their order in the body.
            EXPECT_EQ(config.dump(), c.config) << c.model;
            EXPECT_EQ(request["safetySettings"].size(), 4u);
        }
    }
    // What the model listing says wins over the name: a model that does not think gets nothing, an unknown name
    // that thinks gets a level.
    ModelTraits no = ParseModelTraits("thinking=0"), yes = ParseModelTraits(ModelTraitsText({ModelTraits::Thinks::Yes, 1048576, 65536}));
    EXPECT_TRUE(ThinkingConfig("gemini-4-neon", Thinking::Low, no).is_null());
    EXPECT_EQ(ThinkingConfig("nova-1", Thinking::Low, yes).dump(), R"({"includeThoughts":true,"thinkingLevel":"LOW"})");
    // yes was written by ModelTraitsText and read back by ParseModelTraits, so these limits check
    // that both agree on the format.
    EXPECT_EQ(yes.inputTokenLimit, 1048576);
    EXPECT_EQ(yes.outputTokenLimit, 65536);
    // A value that cannot be read leaves Unknown, which is distinct from the explicit no of
    // thinking=0.
    EXPECT_EQ(ParseModelTraits("thinking=x input=-3").thinks, ModelTraits::Thinks::Unknown);

    Thinking thinking = Thinking::Low;
    EXPECT_TRUE(ParseThinking("high", thinking));
    EXPECT_EQ(thinking, Thinking::High);
    // Names match in lower case only, the same form ThinkingName returns.
    EXPECT_FALSE(ParseThinking("HIGH", thinking));
    EXPECT_STREQ(ThinkingName(Thinking::Medium), "medium");
}

TEST(RequestBody, RefusesInvalidUtf8)
{
    // The byte 0xFF never occurs in UTF-8, and the JSON library throws when it serializes such a
    // string. The space after \xff matters: a hex escape takes in every hex digit that follows, so
    // the b of "byte" would otherwise join it.
    EXPECT_THROW(BuildRequestBody("bad \xff byte"), nlohmann::json::type_error);
}

// The text parts of the first candidate are joined without a separator; thought parts and parts
// without text are skipped, and later candidates are ignored.
TEST(Reply, TakesTheTextOfTheFirstCandidate)
{
    struct Case {
        const char* body;
        const char* advice;
    } cases[] = {
        {R"({"candidates":[{"content":{"parts":[{"text":"良い文章です。"}]}}]})", "良い文章です。"},
        {R"({"candidates":[{"content":{"parts":[{"text":"一"}]}},{"content":{"parts":[{"text":"二"}]}}]})", "一"},
        {R"({"candidates":[{"content":{"parts":[{"text":"前半、"},{"text":"後半。"}]}}]})", "前半、後半。"},
        {R"({"candidates":[{"content":{"parts":[{"text":"考え中","thought":true},{"text":"答え"}]}}]})", "答え"},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":{}},{"text":"本文"}]}}]})", "本文"},
    };
    for (const Case& c : cases) {
        ProofreadingResult result = InterpretReply(200, c.body);
        EXPECT_TRUE(result.isAdvice) << c.body;
        EXPECT_EQ(result.text, c.advice) << c.body;
    }
}

// Valid JSON without advice is shown verbatim below the message, so an API error stays readable.
// An empty object or null for candidates counts as no candidates here, whereas the next test's
// non-empty object fails on being indexed by number.
TEST(Reply, WithoutUsableCandidatesShowsTheBody)
{
    for (const char* body : {
             R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})",
             "[1]", "\"text\"", "42", "true", "null",
             R"({"candidates":null})", R"({"candidates":[]})", R"({"candidates":{}})",
             // no text part at all: what a stop by length or safety looks like
             R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})",
             R"({"candidates":[{"content":{"role":"model"}}]})",
             R"({"candidates":[{"content":{"parts":[]}}]})",
             R"({"candidates":[{"content":{"parts":[{"thought":true,"text":"x"}]}}]})",
         }) {
        ProofreadingResult result = InterpretReply(400, body);
        EXPECT_FALSE(result.isAdvice);
        EXPECT_EQ(result.text, kUnexpected + body);
    }
}

// Wrong types inside valid JSON end up under the same heading as broken syntax, since the
// library's type errors are reported like its parse errors. Trailing text and comments count as
// broken syntax too.
TEST(Reply, MalformedJsonGivesTheLibrarysText)
{
    struct Case {
        const char* body;
        const char* what; // the start of the library's explanation
    } cases[] = {
        {"<html>Bad Gateway</html>", "[json.exception.parse_error.101]"},
        {R"({"candidates":[)", "[json.exception.parse_error.101]"},
        {"{} trailing", "[json.exception.parse_error.101]"},
        {"/* note */ {}", "[json.exception.parse_error.101]"},
        {R"({"candidates":{"a":1}})", "[json.exception.type_error.305] cannot use operator[] with a numeric argument"},
        {R"({"candidates":""})", "[json.exception.type_error.305] cannot use operator[] with a numeric argument"},
        {R"({"candidates":7})", "[json.exception.type_error.305]"},
        {R"({"candidates":[{"content":{"parts":[{"text":12}]}}]})",
         "[json.exception.type_error.302] type must be string, but is number"},
    };
    for (const Case& c : cases) {
        ProofreadingResult result = InterpretReply(200, c.body);
        EXPECT_FALSE(result.isAdvice);
        // rfind with position 0 can only match at the start, so this is a prefix test; the rest of
        // the library's wording is left open.
        EXPECT_EQ(result.text.rfind("JSONパースエラー: " + std::string(c.what), 0), 0u)
            << c.body << " -> " << result.text;
    }
}

// An empty body is not valid JSON, yet it gets its own message rather than a parse error. The
// status appears in it because there is no body to show, and even 200 is a failure.
TEST(Reply, EmptyBodyIsAFailureWithTheStatus)
{
    EXPECT_EQ(InterpretReply(200, "").text, "エラー: 空の応答を受信しました (HTTP 200)");
    EXPECT_EQ(InterpretReply(503, "").text, "エラー: 空の応答を受信しました (HTTP 503)");
    EXPECT_FALSE(InterpretReply(200, "").isAdvice);
}

TEST(Reply, AZeroByteEndsTheBody)
{
    // The explicit length is needed because construction from a plain literal would stop at the
    // zero byte: 17 bytes of JSON, the zero and 7 of garbage make 25.
    std::string body("{\"candidates\":[]}\0garbage", 25);
    EXPECT_EQ(InterpretReply(200, body).text, kUnexpected + "{\"candidates\":[]}");
}

TEST(Proofread, RefusesBeforeAnyContact)
{
    ScopedWorkDir dir;
    ScopedEnv home("BREVITA_HOME", dir.path.c_str()); // an empty working directory: the key is looked for here
    ScopedEnv host("BREVITA_API_HOST", "127.0.0.1:9"); // nothing listens there; none of these may try
    // Made of plain letters, so its length alone must cause the refusal, though the message is the
    // one for unusable characters. The string has to outlive the table, which keeps only a pointer
    // to it.
    std::string overlong(5000, 'k');
    struct Case {
        const char* keyFile;
        const char* manuscript;
        const char* text;
    } cases[] = {
        {nullptr, "原稿", "エラー: APIキーが設定されていません。画面右上の「設定」からAPIキーを入力してください。"},
        {" \r\n", "原稿", "エラー: APIキーが設定されていません。画面右上の「設定」からAPIキーを入力してください。"},
        {"AIza key", "原稿", "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。"},
        {"AIzaキー", "原稿", "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。"},
        {overlong.c_str(), "原稿", "エラー: APIキーに使用できない文字が含まれています。「設定」から入力し直してください。"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's key, so that a null keyFile really means no file. A file
        // holding only whitespace must give the same message as a missing one.
        std::remove("api_key.txt");
        if (c.keyFile)
            WriteFile("api_key.txt", c.keyFile);
        ProofreadingResult result = Proofread(c.manuscript);
        EXPECT_FALSE(result.isAdvice);
        EXPECT_EQ(result.text, c.text);
        // CallGeminiAPI returns the bare text, so a caller gets the same message but no isAdvice
        // flag.
        EXPECT_EQ(CallGeminiAPI(c.manuscript), c.text);
    }
    // With a usable key in place, the run gets past the key errors above. Only the error prefix is
    // compared for the manuscript with the stray byte.
    WriteFile("api_key.txt", "AIzaKey");
    ProofreadingResult result = Proofread("bad \xff byte");
    EXPECT_FALSE(result.isAdvice);
    EXPECT_EQ(result.text.rfind("エラー: ", 0), 0u) << result.text;

    // Replaces the host set at the top, while the usable key file stays in place. A host with a
    // path and a query must be refused, and the message repeats the value so the user can see what
    // to correct.
    ScopedEnv badHost("BREVITA_API_HOST", "evil.example/x?y");
    EXPECT_EQ(Proofread("原稿").text, "エラー: BREVITA_API_HOST の値が正しくありません (evil.example/x?y)");
}
