// The in-window file chooser: a path field, the folder's list and a .txt/.md filter. Used where no desktop
// chooser answers, and the one the tests drive.
#include "file_actions.h"
#include "texts.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

struct Entry {
    std::string name; // UTF-8
    bool folder;
};

static bool g_requested = false; // open the popup on the next frame
static bool g_open = false;
static ChooserMode g_mode = ChooserMode::Open;
// Only the pointer is kept and it is drawn on each frame, so the caller's string must outlive the
// popup.
static const char* g_title = "";
static fs::path g_folder;
static std::string g_pathField;
static std::vector<Entry> g_entries;
static bool g_folderUnreadable = false;
// OpenFileChooser does not reset this, so the filter chosen last still holds at the next opening.
static bool g_textOnly = true;
static bool g_askOverwrite = false;
static bool g_focusField = false;

// The extension is compared in lower case, so "Notes.MD" counts as ".md". A name that is only
// ".txt" has no extension for std::filesystem and is not a text file here.
static bool IsTextFile(const std::string& name)
{
    std::string ext = fs::u8path(name).extension().u8string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".txt" || ext == ".md";
}

// Makes `folder` the current one and rebuilds g_entries from disk. The error_code overloads keep
// an unreadable folder from throwing: it gives an empty list and sets g_folderUnreadable.
static void ListFolder(const fs::path& folder)
{
    g_folder = folder;
    g_entries.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    g_folderUnreadable = static_cast<bool>(ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so one entry whose type cannot be read is treated as a file
        // instead of ending the whole listing.
        std::error_code typeError;
        bool folderEntry = it->is_directory(typeError);
        std::string name = it->path().filename().u8string();
        if (folderEntry || !g_textOnly || IsTextFile(name))
            g_entries.push_back({name, folderEntry});
    }
    std::sort(g_entries.begin(), g_entries.end(), [](const Entry& a, const Entry& b) {
        // Folders come before files, and each group is in byte order of its UTF-8 names, so "B"
        // sorts before "a".
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
}

// Only sets the state; the popup itself opens in the next DrawFileChooser. A start path
// "/docs/a.txt" that is not a folder lists "/docs" and puts "a.txt" in the field, while a bare
// "a.txt" lists the current directory.
void OpenFileChooser(ChooserMode mode, const char* title, const std::string& startPath)
{
    g_mode = mode;
    g_title = title;
    g_requested = true;
    g_askOverwrite = false;
    g_focusField = true;
    std::error_code ec;
    fs::path start = fs::u8path(startPath);
    if (startPath.empty()) {
        ListFolder(fs::current_path(ec));
        g_pathField.clear();
    } else if (fs::is_directory(start, ec)) {
        ListFolder(start);
        g_pathField.clear();
    } else {
        ListFolder(start.has_parent_path() ? start.parent_path() : fs::current_path(ec));
        g_pathField = start.filename().u8string();
    }
}

bool FileChooserIsOpen()
{
    // g_requested covers the time between OpenFileChooser and the first frame drawn, when g_open
    // is still false.
    return g_open || g_requested;
}

// The field's path, relative to the listed folder unless absolute.
static fs::path FieldPath()
{
    fs::path typed = fs::u8path(g_pathField);
    return typed.is_absolute() ? typed : g_folder / typed;
}

// Enter in the field, the confirm button or a double click: a folder is entered, a file is the answer.
static bool Accept(std::string& picked)
{
    if (g_pathField.empty())
        return false;
    // Resolves dots without touching the disk: "../b.txt" typed while "/docs/x" is listed becomes
    // "/docs/b.txt".
    fs::path path = FieldPath().lexically_normal();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        ListFolder(path);
        g_pathField.clear();
        g_focusField = true;
        return false;
    }
    // Saving over an existing file takes two calls: the first only raises the question, the second
    // finds g_askOverwrite set and goes through. Whatever changes the file name must therefore
    // clear the flag, or the new name would be accepted unasked.
    if (g_mode == ChooserMode::Save && fs::exists(path, ec) && !g_askOverwrite) {
        g_askOverwrite = true;
        return false;
    }
    picked = path.u8string();
    g_open = false;
    g_askOverwrite = false;
    ImGui::CloseCurrentPopup();
    return true;
}

// Called once per frame. It returns true only on the frame that fills `picked`; cancelling also
// returns false, so a caller tells it from waiting by FileChooserIsOpen.
bool DrawFileChooser(std::string& picked)
{
    // ImGui ties a popup to the ID stack where OpenPopup is called, so the request waits until
    // here, at the same level as BeginPopupModal.
    if (g_requested) {
        ImGui::OpenPopup("##chooser");
        g_requested = false;
        g_open = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.6f, io.DisplaySize.y * 0.7f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal("##chooser", nullptr, ImGuiWindowFlags_NoTitleBar)) {
        // ImGui may have closed the popup itself; g_open follows, so FileChooserIsOpen does not
        // stay true. EndPopup must not be called on this path.
        g_open = false;
        return false;
    }
    bool done = false;
    ImGui::Text("%s", g_title);
    ImGui::Separator();
    ImGui::TextDisabled("%s %s", kFolderLabel, g_folder.u8string().c_str());

    ImGui::AlignTextToFramePadding();
    ImGui::Text("%s", kFileNameLabel);
    ImGui::SameLine();
    // SetKeyboardFocusHere acts on the next widget, so this has to stay ahead of the InputText.
    if (g_focusField) {
        ImGui::SetKeyboardFocusHere();
        g_focusField = false;
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##chooserpath", &g_pathField, ImGuiInputTextFlags_EnterReturnsTrue))
        done = Accept(picked);
    // With EnterReturnsTrue the field returns true for Enter alone, so typing is noticed here. A
    // changed name withdraws the overwrite question asked about the old one.
    if (ImGui::IsItemEdited())
        g_askOverwrite = false;

    // Height kept free under the list: two rows, or three while the overwrite question is shown.
    float below = ImGui::GetFrameHeightWithSpacing() * (g_askOverwrite ? 3.0f : 2.0f);
    if (ImGui::BeginChild("##chooserlist", ImVec2(0.0f, -below), ImGuiChildFlags_Borders)) {
        // A root such as "/" is its own parent, so the second test hides the parent row there.
        if (g_folder.has_parent_path() && g_folder.parent_path() != g_folder &&
            ImGui::Selectable(kParentFolder, false, ImGuiSelectableFlags_AllowDoubleClick))
            ListFolder(g_folder.parent_path());
        if (g_folderUnreadable)
            ImGui::TextDisabled("%s", kFolderUnreadable);
        for (size_t i = 0; i < g_entries.size() && !done; i++) {
            const Entry& entry = g_entries[i];
            // The index after "##" is not displayed but keeps each row's ImGui ID distinct.
            std::string label = (entry.folder ? "[" + entry.name + "]" : entry.name) + "##" + std::to_string(i);
            if (ImGui::Selectable(label.c_str(), !entry.folder && entry.name == g_pathField,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                if (entry.folder) {
                    ListFolder(g_folder / fs::u8path(entry.name));
                    break; // the list changed under the loop
                }
                // A single click only fills the field. The double click then goes through Accept,
                // so in Save mode it still meets the overwrite question.
                g_pathField = entry.name;
                g_askOverwrite = false;
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    done = Accept(picked);
            }
        }
    }
    ImGui::EndChild();

    if (g_askOverwrite) {
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", kOverwriteQuestion);
    }
    int filter = g_textOnly ? 0 : 1;
    const char* filters[] = {kTextFilter, kAllFilter};
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14.0f);
    if (ImGui::Combo("##chooserfilter", &filter, filters, 2)) {
        g_textOnly = filter == 0;
        // g_entries holds only what passed the old filter, so the folder has to be read again.
        ListFolder(g_folder);
    }
    ImGui::SameLine();
    const char* confirm = g_askOverwrite ? kOverwriteButton
                          : g_mode == ChooserMode::Open ? kChooserOpenButton : kChooserSaveButton;
    // Once `done` is set the popup is already closed and `picked` filled, so neither confirm nor
    // cancel may act in the same frame.
    if (!done && ImGui::Button(confirm))
        done = Accept(picked);
    ImGui::SameLine();
    if (!done && (ImGui::Button(kCancelButton) || ImGui::IsKeyPressed(ImGuiKey_Escape))) {
        g_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    return done;
}
