// Fonts on Windows: a Japanese face from the system's font collection (DirectWrite), whatever it is called.
#include "fonts.h"

#include "client/utf16_win32.h"
#include "screen/main_window.h"
#include "screen/leaves/text_view.h"
#include "screen/leaves/texts.h"

#include <dwrite.h>
#include <imgui.h>
#include <windows.h>

#include <string>

namespace {

struct FontFile {
    std::string path;
    int index = 0; // face within a collection (.ttc)
};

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
    bool ok = SUCCEEDED(font->CreateFontFace(&face)) && SUCCEEDED(face->GetFiles(&files, &file)) && file &&
              SUCCEEDED(file->GetReferenceKey(&key, &keySize)) && SUCCEEDED(file->GetLoader(&loader)) &&
              SUCCEEDED(loader->QueryInterface(__uuidof(IDWriteLocalFontFileLoader),
                                               reinterpret_cast<void**>(&local))) &&
              SUCCEEDED(local->GetFilePathLengthFromKey(key, keySize, &length));
    if (ok) {
        std::wstring path(length + 1, L'\0');
        ok = SUCCEEDED(local->GetFilePathFromKey(key, keySize, &path[0], length + 1));
        out.path = Utf8FromWide(path.c_str());
        out.index = static_cast<int>(face->GetIndex());
    }
    Release(local);
    Release(loader);
    Release(file);
    Release(face);
    return ok && !out.path.empty();
}

// Kana and kanji both drawn.
bool SpeaksJapanese(IDWriteFont* font)
{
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
    bool ok = SUCCEEDED(family->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                     &font)) &&
              SpeaksJapanese(font) && (weight < DWRITE_FONT_WEIGHT_BOLD || font->GetWeight() >= DWRITE_FONT_WEIGHT_SEMI_BOLD) &&
              FileOf(font, out);
    Release(font);
    return ok;
}

// The families made for Japanese screens first, then any family that draws Japanese.
IDWriteFontFamily* JapaneseFamily(IDWriteFontCollection* fonts, FontFile& regular)
{
    static const wchar_t* const kPreferred[] = {L"Meiryo",       L"Yu Gothic UI", L"Yu Gothic",   L"BIZ UDPGothic",
                                                L"BIZ UDGothic", L"MS UI Gothic", L"MS Gothic",   L"Noto Sans JP",
                                                L"Noto Sans CJK JP"};
    for (const wchar_t* name : kPreferred) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        IDWriteFontFamily* family = nullptr;
        if (SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists &&
            SUCCEEDED(fonts->GetFontFamily(index, &family)) && FaceOf(family, DWRITE_FONT_WEIGHT_NORMAL, regular))
            return family;
        Release(family);
    }
    for (UINT32 i = 0, n = fonts->GetFontFamilyCount(); i < n; ++i) {
        IDWriteFontFamily* family = nullptr;
        if (SUCCEEDED(fonts->GetFontFamily(i, &family)) && FaceOf(family, DWRITE_FONT_WEIGHT_NORMAL, regular))
            return family;
        Release(family);
    }
    return nullptr;
}

// The symbols of the headings (⚙ 📝 🤖), merged into the font from the Fonts folder.
void MergeSymbols()
{
    wchar_t directory[MAX_PATH];
    UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string fonts = Utf8FromWide(directory) + "\\Fonts\\";
    ImFontConfig merge;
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
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(&factory))) &&
        SUCCEEDED(factory->GetSystemFontCollection(&fonts, FALSE)))
        family = JapaneseFamily(fonts, regular);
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
