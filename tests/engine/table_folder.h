// A fresh table folder for every test of the table files, named after the
// test and removed afterwards; the default table set's folder is it while
// the test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_events.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"
#include "test_session.h"

namespace tessarion::testing {

class TableFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tessarion-tables-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetDefaultTableFolder({folder_, TableFolderSource::kGiven});
  }
  void TearDown() override {
    SetDefaultTableFolder({});
    SetAllocationLimit(0);
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path File(const std::string& name) const { return folder_ / name; }
  // The names in the folder, sorted.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The default table set's folder, and its files as the engine sees them.
  static std::filesystem::path TableFolderPath() { return DefaultTables().Folder().path; }
  static TableState InspectState(int first, int last) {
    return InspectTableFile(TableFolderPath(), {first, last}).state;
  }
  static TableOutcome VerifyFile(int first, int last) {
    return VerifyTableFile(TableFolderPath(), {first, last}, NoEvents());
  }

  std::filesystem::path folder_;
  RecordingEvents host_;
};

}  // namespace tessarion::testing
