// Where the table files live: the folder rule's paths, and the folder made
// ready for saves. (ChooseTableFolder, the rule itself, is declared in
// tessarion/tables.h; the names of the files are the catalogue's.)
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tables/file_steps.h"

namespace tessarion {

// A table folder's path to open: "." for the empty path.
std::filesystem::path FolderPath(const std::filesystem::path& folder);

// The path of the file `name` in `folder`: the name alone for the empty
// path.
std::filesystem::path PathOf(const std::filesystem::path& folder, std::string_view name);

// Creates the folder when it is missing and tells whether files can be saved
// there: empty when they can, otherwise why not.
std::string PrepareTableFolder(const std::filesystem::path& folder);

// The table folder opened for the *at calls, so that every step of a save or
// a clean-up works in the same folder; not valid (errno set) when it cannot
// be.
Descriptor OpenFolder(const std::filesystem::path& folder);

}  // namespace tessarion
