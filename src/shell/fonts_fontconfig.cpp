// Fonts on Linux, found through fontconfig.
#include "fonts.h"

#include "screen/main_window.h"
#include "screen/leaves/text_view.h"
#include "screen/leaves/texts.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <string>

namespace {

struct FontFile {
    std::string path;
    int index = 0; // face within a collection (.ttc)
};

// The best installed match for `pattern`, if it really has what `accept` asks of it.
template <typename Accept>
bool FindFont(const char* pattern, Accept accept, FontFile& found)
{
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!query)
        return false;
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    FcPatternDestroy(query);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && accept(match);
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found.path = reinterpret_cast<const char*>(file);
        found.index = index;
    }
    FcPatternDestroy(match);
    return ok;
}

bool SpeaksJapanese(FcPattern* font)
{
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

bool SpeaksJapaneseInBold(FcPattern* font)
{
    int weight = 0;
    return SpeaksJapanese(font) && FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch &&
           weight >= FC_WEIGHT_BOLD;
}

bool HasHeadingSymbols(FcPattern* font)
{
    FcCharSet* chars = nullptr;
    FcBool color = FcFalse;
    FcPatternGetBool(font, FC_COLOR, 0, &color); // bitmap colour fonts do not scale
    return !color && FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
           FcCharSetHasChar(chars, 0x2699) && FcCharSetHasChar(chars, 0x1F4DD) && FcCharSetHasChar(chars, 0x1F916);
}

} // namespace

void LoadFonts()
{
    ImGuiIO& io = ImGui::GetIO();
    FontFile japanese, symbols;
    bool found = FcInit() && FindFont("Noto Sans CJK JP:lang=ja", SpeaksJapanese, japanese);
    ImFontConfig config;
    config.FontNo = japanese.index;
    if (!found || !io.Fonts->AddFontFromFileTTF(japanese.path.c_str(), 18.0f, &config)) {
        SetFontNotice(kNoJapaneseFontNotice); // in the library's own font, which has no Japanese: say so, once
        return;
    }
    if (FindFont("Symbola", HasHeadingSymbols, symbols)) {
        ImFontConfig merge;
        merge.MergeMode = true;
        merge.FontNo = symbols.index;
        io.Fonts->AddFontFromFileTTF(symbols.path.c_str(), 18.0f, &merge);
    }
    // The advice's bold text (Noto Sans CJK Bold, from the same package).
    FontFile bold;
    if (FindFont("Noto Sans CJK JP:lang=ja:weight=bold", SpeaksJapaneseInBold, bold)) {
        ImFontConfig boldConfig;
        boldConfig.FontNo = bold.index;
        TextViewSetBoldFont(io.Fonts->AddFontFromFileTTF(bold.path.c_str(), 18.0f, &boldConfig));
    }
}
