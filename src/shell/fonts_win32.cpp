// Fonts on Windows: a Japanese face from the system's font collection (DirectWrite), whatever it is called, sans
// over serif.
#include "fonts.h"

#include "client/utf16_win32.h"
#include "font_choice.h"
#include "screen/main_window.h"
#include "screen/leaves/text_view.h"
#include "screen/leaves/texts.h"

#include <dwrite_1.h>
#include <imgui.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct FontFile {
    std::string path;
    int index = 0; // face within a collection (.ttc)
};

// Accepts null and clears the pointer, so a clean-up can release everything, including what was
// never obtained.
template <typename T>
void Release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The local file behind a font of the collection (none for a bold the system only simulates).
bool FileOf(IDWriteFont* font, FontFile& out)
{
    if (font->GetSimulations() != DWRITE_FONT_SIMULATIONS_NONE)
        return false;
    IDWriteFontFace* face = nullptr;
    IDWriteFontFile* file = nullptr;
    IDWriteFontFileLoader* loader = nullptr;
    IDWriteLocalFontFileLoader* local = nullptr;
    UINT32 files = 1, keySize = 0, length = 0;
    const void* key = nullptr;
    // Each step needs the result of the one before, and the chain stops at the first failure with
    // the later pointers still null. A font whose loader is not the local-file one fails at
    // QueryInterface.
    bool ok = SUCCEEDED(font->CreateFontFace(&face)) && SUCCEEDED(face->GetFiles(&files, &file)) && file &&
              SUCCEEDED(file->GetReferenceKey(&key, &keySize)) && SUCCEEDED(file->GetLoader(&loader)) &&
              SUCCEEDED(loader->QueryInterface(__uuidof(IDWriteLocalFontFileLoader),
                                               reinterpret_cast<void**>(&local))) &&
              SUCCEEDED(local->GetFilePathLengthFromKey(key, keySize, &length));
    if (ok) {
        // The reported length leaves out the terminating zero, but the call that copies the path
        // needs room for it.
        std::wstring path(length + 1, L'\0');
        ok = SUCCEEDED(local->GetFilePathFromKey(key, keySize, &path[0], length + 1));
        out.path = Utf8FromWide(path.c_str());
        out.index = static_cast<int>(face->GetIndex());
    }
    // `key` belongs to `file`, so the file is released only after the path has been read.
    Release(local);
    Release(loader);
    Release(file);
    Release(face);
    return ok && !out.path.empty();
}

// Kana and kanji both drawn.
bool SpeaksJapanese(IDWriteFont* font)
{
    // One sample each of hiragana (あ), katakana (ア) and kanji (漢); a font that lacks one is
    // refused.
    for (UINT32 c : {0x3042u, 0x30A2u, 0x6F22u}) {
        BOOL has = FALSE;
        if (FAILED(font->HasCharacter(c, &has)) || !has)
            return false;
    }
    return true;
}

// The family's face of `weight`, when it is a real one with its own file.
bool FaceOf(IDWriteFontFamily* family, DWRITE_FONT_WEIGHT weight, FontFile& out)
{
    IDWriteFont* font = nullptr;
    // DirectWrite answers with the nearest face, not necessarily the weight asked for. A bold
    // request (700) that comes back as 400 is refused, while 600 passes; a normal request skips
    // this test. FileOf comes last, so `out` stays untouched when an earlier test fails.
    bool ok = SUCCEEDED(family->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                     &font)) &&
              SpeaksJapanese(font) && (weight < DWRITE_FONT_WEIGHT_BOLD || font->GetWeight() >= DWRITE_FONT_WEIGHT_SEMI_BOLD) &&
              FileOf(font, out);
    Release(font);
    return ok;
}

// The family's names in every language it has, joined by "|".
std::string NamesOf(IDWriteFontFamily* family)
{
    std::string names;
    IDWriteLocalizedStrings* strings = nullptr;
    if (SUCCEEDED(family->GetFamilyNames(&strings))) {
        for (UINT32 i = 0, n = strings->GetCount(); i < n; i++) {
            UINT32 length = 0;
            if (FAILED(strings->GetStringLength(i, &length)))
                continue;
            std::wstring name(length + 1, L'\0');
            if (SUCCEEDED(strings->GetString(i, &name[0], length + 1)))
                names += (names.empty() ? "" : "|") + Utf8FromWide(name.c_str());
        }
    }
    Release(strings);
    return names;
}

// What the family's names say, else what its regular face's PANOSE numbers do.
FontStyleGuess StyleOf(IDWriteFontFamily* family, const std::string& names)
{
    int kind = 0, serif = 0;
    IDWriteFont* font = nullptr;
    IDWriteFont1* font1 = nullptr;
    if (SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                               DWRITE_FONT_STYLE_NORMAL, &font)) &&
        SUCCEEDED(font->QueryInterface(__uuidof(IDWriteFont1), reinterpret_cast<void**>(&font1)))) {
        DWRITE_PANOSE panose = {};
        font1->GetPanose(&panose);
        kind = panose.familyKind;
        serif = panose.text.serifStyle;
    }
    Release(font1);
    Release(font);
    return GuessFontStyle(names, kind, serif);
}

// The families made for Japanese screens first, then any sans family that draws Japanese, a serif one (Mincho)
// only when there is no other. A name looked for may bring another family (Wine substitutes some), so what the
// family found says of itself counts.
IDWriteFontFamily* JapaneseFamily(IDWriteFontCollection* fonts, FontFile& regular, std::string& chosen)
{
    struct Found {
        IDWriteFontFamily* family;
        FontFile regular;
    };
    std::vector<Found> found;
    std::vector<FontCandidate> candidates;
    auto consider = [&](IDWriteFontFamily* family, int preferred) { // true: a sans or unknown face
        FontFile file;
        if (!FaceOf(family, DWRITE_FONT_WEIGHT_NORMAL, file)) {
            Release(family);
            return false;
        }
        std::string names = NamesOf(family);
        FontStyleGuess style = StyleOf(family, names);
        found.push_back({family, file});
        candidates.push_back({names, style, preferred});
        return style != FontStyleGuess::Serif;
    };
    bool settled = false; // a preferred family that is what it says: no need to look through all of them
    for (int i = 0; i < kPreferredJapaneseFamilyCount && !settled; i++) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        IDWriteFontFamily* family = nullptr;
        if (SUCCEEDED(fonts->FindFamilyName(WideFromUtf8(kPreferredJapaneseFamilies[i]).c_str(), &index, &exists)) &&
            exists && SUCCEEDED(fonts->GetFontFamily(index, &family)))
            settled = consider(family, i);
    }
    for (UINT32 i = 0, n = fonts->GetFontFamilyCount(); i < n && !settled; ++i) {
        IDWriteFontFamily* family = nullptr;
        if (SUCCEEDED(fonts->GetFontFamily(i, &family)))
            consider(family, -1);
    }
    int pick = PickJapaneseFont(candidates);
    IDWriteFontFamily* family = nullptr;
    for (int i = 0; i < int(found.size()); i++) {
        if (i == pick) {
            family = found[size_t(i)].family;
            regular = found[size_t(i)].regular;
            chosen = candidates[size_t(i)].names;
        } else {
            Release(found[size_t(i)].family);
        }
    }
    return family;
}

// For the tests under Wine: BREVITA_FONT_REPORT names a file that gets the family chosen and its file, one line.
void ReportFont(const std::string& family, const FontFile& file)
{
    const char* path = std::getenv("BREVITA_FONT_REPORT");
    if (!path || !*path)
        return;
    if (FILE* out = _wfopen(WideFromUtf8(path).c_str(), L"wb")) {
        std::fprintf(out, "%s\t%s\n", family.c_str(), file.path.c_str());
        std::fclose(out);
    }
}

// The symbols of the headings (⚙ 📝 🤖), merged into the font from the Fonts folder.
void MergeSymbols()
{
    wchar_t directory[MAX_PATH];
    UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
    // A result above MAX_PATH is the size needed, not the length of a path that was written.
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string fonts = Utf8FromWide(directory) + "\\Fonts\\";
    ImFontConfig merge;
    // Merging adds glyphs to the font added last, so this must run after the Japanese font and
    // before the bold one.
    merge.MergeMode = true;
    for (const char* name : {"seguisym.ttf", "seguiemj.ttf"})
        if (GetFileAttributesW(WideFromUtf8(fonts + name).c_str()) != INVALID_FILE_ATTRIBUTES)
            ImGui::GetIO().Fonts->AddFontFromFileTTF((fonts + name).c_str(), 18.0f, &merge);
}

} // namespace

void LoadFonts()
{
    IDWriteFactory* factory = nullptr;
    IDWriteFontCollection* fonts = nullptr;
    IDWriteFontFamily* family = nullptr;
    FontFile regular, bold;
    std::string chosen;
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(&factory))) &&
        SUCCEEDED(factory->GetSystemFontCollection(&fonts, FALSE)))
        family = JapaneseFamily(fonts, regular, chosen);
    ReportFont(chosen, regular);
    bool haveBold = family && FaceOf(family, DWRITE_FONT_WEIGHT_BOLD, bold) && bold.path + std::to_string(bold.index) !=
                                                                                 regular.path + std::to_string(regular.index);
    Release(family);
    Release(fonts);
    Release(factory);

    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.FontNo = regular.index;
    if (regular.path.empty() || !io.Fonts->AddFontFromFileTTF(regular.path.c_str(), 18.0f, &config)) {
        SetFontNotice(kNoJapaneseFontNotice); // in the library's own font, which has no Japanese: say so, once
        return;
    }
    MergeSymbols();
    if (haveBold) {
        ImFontConfig boldConfig;
        boldConfig.FontNo = bold.index;
        TextViewSetBoldFont(io.Fonts->AddFontFromFileTTF(bold.path.c_str(), 18.0f, &boldConfig));
    }
}
