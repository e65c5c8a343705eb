/*
 * Builds the JSON body that asks the model for a summary and a list of corrections. The
 * instruction describes the result in words and ResponseSchema describes the same shape to the
 * service, so a change to one needs the same change in the other. BuildSuggestionsRequestBody
 * joins both with the manuscript, and AddCheckSettings then completes the document.
 */
#include "suggestions_request.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The text ends with the manuscript's heading because the manuscript is appended directly. The
// category names repeat the enum in ResponseSchema.
const char kSuggestionsInstruction[] =
    "あなたは経験豊富なプロの編集者です。以下の原稿を校正し、修正すべき箇所を指摘してください。\n"
    "観点は、誤字脱字、文法の誤り、言葉の選び方や言い回し、表記ゆれ（同じ語の書き方の不統一）、冗長な表現、"
    "文や段落の構成です。\n"
    "結果は指定された JSON 形式で返してください。\n"
    "- summary: 原稿全体への講評を Markdown で簡潔に書いてください。\n"
    "- suggestions: 指摘を原稿に現れる順に並べてください。各指摘は次のとおりです。\n"
    "  - category: 誤字脱字、文法、表現、表記ゆれ、冗長、構成、その他 のいずれか。\n"
    "  - original: 修正する箇所を原稿から一字一句そのまま写してください。空白や改行、句読点も変えないでください。"
    "原稿の中で一度しか現れない、できるだけ短い範囲を選んでください。\n"
    "  - replacement: original と置き換える修正後の文字列。削除する場合は空文字列にしてください。\n"
    "  - reason: 修正する理由を一文で。\n"
    "同じ箇所への指摘は一つにまとめ、指摘どうしの範囲が重ならないようにしてください。\n"
    "修正の必要がない場合、suggestions は空の配列にしてください。\n\n"
    "原稿:\n";

// The service's schema language is a subset of OpenAPI's; propertyOrdering makes the summary come first, so the
// screen can show it while the suggestions still stream in.
static json ResponseSchema()
{
    json text = {{"type", "STRING"}};
    json category = {{"type", "STRING"},
                     {"enum", {"誤字脱字", "文法", "表現", "表記ゆれ", "冗長", "構成", "その他"}}};
    // All four fields are required, so a deletion comes as an empty replacement and not as a
    // missing one.
    json item = {
        {"type", "OBJECT"},
        {"properties", {{"category", category}, {"original", text}, {"replacement", text}, {"reason", text}}},
        {"required", {"category", "original", "replacement", "reason"}},
        {"propertyOrdering", {"category", "original", "replacement", "reason"}},
    };
    // In these nested lists, pairs that start with a string become object members, while a plain
    // list of names stays an array.
    return {
        {"type", "OBJECT"},
        {"properties", {{"summary", text}, {"suggestions", {{"type", "ARRAY"}, {"items", item}}}}},
        {"required", {"summary", "suggestions"}},
        {"propertyOrdering", {"summary", "suggestions"}},
    };
}

std::string BuildSuggestionsRequestBody(const std::string& manuscript, const std::string& model, Thinking thinking,
                                        const ModelTraits& traits)
{
    json document;
    document["contents"][0]["parts"][0]["text"] = kSuggestionsInstruction + manuscript;
    document["generationConfig"]["responseMimeType"] = "application/json";
    document["generationConfig"]["responseSchema"] = ResponseSchema();
    // Called once generationConfig exists, so it has to add to that object, not replace it.
    AddCheckSettings(document, model, thinking, traits);
    // An indent of -1 writes everything on one line; the strict handler throws on broken UTF-8
    // where others would alter the manuscript.
    return document.dump(-1, ' ', false, json::error_handler_t::strict);
}
