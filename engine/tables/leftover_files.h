// The leftovers of interrupted saves: temporary files that saves which have
// ended left in a table folder, found and removed.
#pragma once

#include <filesystem>
#include <vector>

#include "tessarion/tables.h"

namespace tessarion {

// Temporary files that saves which have ended left in the folder
// ("p815.<pid>.tmp"), with their sizes, and their removal (returns those
// removed). A save holds a lock on its temporary file until it is in place,
// so a file that a save in progress writes, in any process, is never one of
// them; a symlink never is.
std::vector<LeftoverFile> FindLeftoverFiles(const std::filesystem::path& folder);
std::vector<LeftoverFile> RemoveLeftoverFiles(const std::filesystem::path& folder);

}  // namespace tessarion
