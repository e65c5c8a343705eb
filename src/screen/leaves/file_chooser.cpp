/*
 * Runs a modal file chooser whose whole state lives in the FileChooser between frames.
 * OpenFileChooser only prepares that state and raises `requested`; the next DrawFileChooser opens
 * the popup. The field, a double click and the confirm button all end in Accept, which enters
 * folders, asks before overwriting and yields the path. The entries are read from disk by
 * ListFolder alone, so a change of folder or filter must go through it.
 */
#include "file_chooser.h"
#include "texts.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace fs = std::filesystem;
using Entry = FileChooser::Entry;

// The extension is compared in lower case, so "NOTES.MD" passes. A name such as ".txt" has no
// extension by std::filesystem's rules and does not.
static bool IsWantedFile(const FileChooser& c, const std::string& name)
{
    std::string ext = fs::u8path(name).extension().u8string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of UTF-8 names can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return c.dictionaries ? ext == ".yml" || ext == ".yaml" : ext == ".txt" || ext == ".md";
}

static void ListFolder(FileChooser& c, const fs::path& folder)
{
    c.folder = folder;
    c.entries.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    c.folderUnreadable = static_cast<bool>(ec);
    // Errors are taken as codes, not exceptions. If the folder cannot be opened the list stays
    // empty and is flagged unreadable; if reading fails midway, the entries found so far are kept.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Where the type cannot be read this is false, and the entry is treated as a file.
        bool folderEntry = it->is_directory(typeError);
        std::string name = it->path().filename().u8string();
        if (folderEntry || !c.textOnly || IsWantedFile(c, name))
            c.entries.push_back({name, folderEntry});
    }
    // Folders come first, then names in byte order, so "Z" sorts before "a".
    std::sort(c.entries.begin(), c.entries.end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
}

// The start path may be empty (current folder, empty field), a folder (listed, empty field) or a
// file: "/tmp/a.txt" lists /tmp and puts "a.txt" in the field. The title is kept as a pointer and
// must outlive the chooser's use. The filter fields textOnly and dictionaries are left as they
// were.
void OpenFileChooser(FileChooser& c, ChooserMode mode, const char* title, const std::string& startPath)
{
    c.mode = mode;
    c.title = title;
    c.requested = true;
    c.askOverwrite = false;
    c.focusField = true;
    std::error_code ec;
    fs::path start = fs::u8path(startPath);
    if (startPath.empty()) {
        ListFolder(c, fs::current_path(ec));
        c.pathField.clear();
    } else if (fs::is_directory(start, ec)) {
        ListFolder(c, start);
        c.pathField.clear();
    } else {
        ListFolder(c, start.has_parent_path() ? start.parent_path() : fs::current_path(ec));
        c.pathField = start.filename().u8string();
    }
}

bool FileChooserIsOpen(const FileChooser& c)
{
    // A request counts as open, because the popup itself appears only at the next draw.
    return c.open || c.requested;
}

// The field's path, relative to the listed folder unless absolute.
static fs::path FieldPath(const FileChooser& c)
{
    fs::path typed = fs::u8path(c.pathField);
    return typed.is_absolute() ? typed : c.folder / typed;
}

// Enter in the field, the confirm button or a double click: a folder is entered, a file is the answer.
static bool Accept(FileChooser& c, std::string& picked)
{
    if (c.pathField.empty())
        return false;
    // Normalised in text only, so ".." typed in the field is folded away before the folder is
    // listed or the path returned.
    fs::path path = FieldPath(c).lexically_normal();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        ListFolder(c, path);
        c.pathField.clear();
        c.focusField = true;
        return false;
    }
    // The first try on an existing file only raises the question; a second one, with the question
    // still up, goes through. In Open mode no check for existence is made here, so the caller may
    // get a path with no file behind it.
    if (c.mode == ChooserMode::Save && fs::exists(path, ec) && !c.askOverwrite) {
        c.askOverwrite = true;
        return false;
    }
    picked = path.u8string();
    c.open = false;
    c.askOverwrite = false;
    // Works on the popup being drawn, so Accept may be called only between BeginPopupModal and
    // EndPopup.
    ImGui::CloseCurrentPopup();
    return true;
}

bool DrawFileChooser(FileChooser& c, std::string& picked)
{
    if (c.requested) {
        // Opened in the same ID scope as the BeginPopupModal below, or the two names would not
        // match.
        ImGui::OpenPopup("##chooser");
        c.requested = false;
        c.open = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.6f, io.DisplaySize.y * 0.7f), ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    // EndPopup must not be called when this returns false. Clearing `open` here also covers a
    // popup that ImGui closed by itself.
    if (!ImGui::BeginPopupModal("##chooser", nullptr, ImGuiWindowFlags_NoTitleBar)) {
        c.open = false;
        return false;
    }
    bool done = false;
    ImGui::Text("%s", c.title);
    ImGui::Separator();
    ImGui::TextDisabled("%s %s", kFolderLabel, c.folder.u8string().c_str());

    ImGui::AlignTextToFramePadding();
    ImGui::Text("%s", kFileNameLabel);
    ImGui::SameLine();
    if (c.focusField) {
        ImGui::SetKeyboardFocusHere();
        c.focusField = false;
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##chooserpath", &c.pathField, ImGuiInputTextFlags_EnterReturnsTrue))
        done = Accept(c, picked);
    // Another name makes the pending overwrite question void, so it has to be asked anew.
    if (ImGui::IsItemEdited())
        c.askOverwrite = false;

    // A negative child height leaves that much space at the bottom for the controls, with one more
    // row while the question shows.
    float below = ImGui::GetFrameHeightWithSpacing() * (c.askOverwrite ? 3.0f : 2.0f);
    if (ImGui::BeginChild("##chooserlist", ImVec2(0.0f, -below), ImGuiChildFlags_Borders)) {
        // The root's parent path is the root itself, hence the comparison besides has_parent_path.
        if (c.folder.has_parent_path() && c.folder.parent_path() != c.folder &&
            ImGui::Selectable(kParentFolder, false, ImGuiSelectableFlags_AllowDoubleClick))
            ListFolder(c, c.folder.parent_path());
        if (c.folderUnreadable)
            ImGui::TextDisabled("%s", kFolderUnreadable);
        for (size_t i = 0; i < c.entries.size() && !done; i++) {
            const Entry& entry = c.entries[i];
            // ImGui hides what follows "##" but includes it in the ID, so the index keeps the IDs
            // apart.
            std::string label = (entry.folder ? "[" + entry.name + "]" : entry.name) + "##" + std::to_string(i);
            if (ImGui::Selectable(label.c_str(), !entry.folder && entry.name == c.pathField,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                // One click enters a folder; a file only goes into the field and needs a double
                // click, Enter or the button to be accepted.
                if (entry.folder) {
                    ListFolder(c, c.folder / fs::u8path(entry.name));
                    break; // the list changed under the loop
                }
                c.pathField = entry.name;
                c.askOverwrite = false;
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    done = Accept(c, picked);
            }
        }
    }
    ImGui::EndChild();

    if (c.askOverwrite) {
        ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1.0f), "%s", kOverwriteQuestion);
    }
    int filter = c.textOnly ? 0 : 1;
    const char* filters[] = {c.dictionaries ? kDictionaryFilter : kTextFilter, kAllFilter};
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14.0f);
    // The filter is applied while listing, so a new choice has to read the folder again.
    if (ImGui::Combo("##chooserfilter", &filter, filters, 2)) {
        c.textOnly = filter == 0;
        ListFolder(c, c.folder);
    }
    ImGui::SameLine();
    const char* confirm = c.askOverwrite ? kOverwriteButton
                          : c.mode == ChooserMode::Open ? kChooserOpenButton : kChooserSaveButton;
    // Once a path is picked the popup is already closing, so neither button is offered a second
    // time in that frame.
    if (!done && ImGui::Button(confirm))
        done = Accept(c, picked);
    ImGui::SameLine();
    if (!done && (ImGui::Button(kCancelButton) || ImGui::IsKeyPressed(ImGuiKey_Escape))) {
        c.open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    return done;
}
