/*
 * Builds the request body for a manuscript and checks it as parsed JSON: the prompt text, the
 * reply format and the schema for the reply. One test then sends the schema's categories through
 * the suggestion reader, which ties the two sides together, and the last checks that malformed
 * text is refused.
 */
#include "client/suggestions_request.h"
#include "text/suggestions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

TEST(SuggestionsRequest, CarriesTheManuscriptBehindTheInstructionAndAsksForJson)
{
    std::string manuscript = "\"引用\" \\ \t改行\n𠮷🙂";
    std::string body = BuildSuggestionsRequestBody(manuscript);
    json document = json::parse(body);
    // nlohmann's dump writes object keys in sorted order and leaves non-ASCII text unescaped, so
    // the body must do the same, with "contents" before "generationConfig".
    EXPECT_EQ(document.dump(), body); // compact
    EXPECT_EQ(document["contents"][0]["parts"][0]["text"], kSuggestionsInstruction + manuscript);
    EXPECT_EQ(document["generationConfig"]["responseMimeType"], "application/json");

    const json& schema = document["generationConfig"]["responseSchema"];
    EXPECT_EQ(schema["type"], "OBJECT");
    EXPECT_EQ(schema["propertyOrdering"], json({"summary", "suggestions"})); // the summary can show first
    EXPECT_EQ(schema["required"], json({"summary", "suggestions"}));
    EXPECT_EQ(schema["properties"]["summary"]["type"], "STRING");
    EXPECT_EQ(schema["properties"]["suggestions"]["type"], "ARRAY");
    const json& item = schema["properties"]["suggestions"]["items"];
    EXPECT_EQ(item["type"], "OBJECT");
    json fields = {"category", "original", "replacement", "reason"};
    // Array comparison depends on order, so both lists must name the fields in exactly this order.
    EXPECT_EQ(item["propertyOrdering"], fields);
    EXPECT_EQ(item["required"], fields);
    for (const json& field : fields)
        EXPECT_EQ(item["properties"][field.get<std::string>()]["type"], "STRING") << field;
}

// The categories the service may send are exactly those the reader keeps as they are.
TEST(SuggestionsRequest, CategoriesAreThoseTheReaderKnows)
{
    json schema = json::parse(BuildSuggestionsRequestBody(""))["generationConfig"]["responseSchema"];
    json categories = schema["properties"]["suggestions"]["items"]["properties"]["category"]["enum"];
    // Equal counts are one half of the match. The other is the loop below, where a category the
    // reader did not know would come back as その他 instead of its own name.
    ASSERT_EQ(categories.size(), std::size(kSuggestionCategories));
    json reply = {{"summary", ""}, {"suggestions", json::array()}};
    for (const json& category : categories)
        reply["suggestions"].push_back({{"category", category}, {"original", "a"}, {"replacement", "b"},
                                        {"reason", "c"}});
    SuggestionStream stream;
    FeedSuggestionText(stream, reply.dump());
    ASSERT_EQ(stream.suggestions.size(), categories.size());
    for (size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(stream.suggestions[i].category, categories[i].get<std::string>());
    EXPECT_EQ(FinishSuggestionText(stream, false).state, SuggestionReplyState::Complete);
}

TEST(SuggestionsRequest, RefusesInvalidUtf8)
{
    EXPECT_THROW(BuildSuggestionsRequestBody("bad \xff byte"), json::type_error);
    // E3 opens a three-byte character, and the third byte is absent here.
    EXPECT_THROW(BuildSuggestionsRequestBody("cut \xe3\x81"), json::type_error);
}
