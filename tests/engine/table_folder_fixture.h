// A fresh table folder for every test of the table files, named after the
// test and removed afterwards, and the steps of loading or building a table
// in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_events.h"
#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/table_memory.h"
#include "tessarion/catalogue.h"

namespace tessarion::testing {

class TableFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tessarion-tables-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    tableFolder_ = folder_;
  }
  void TearDown() override {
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

  // The folder the tables are read from and saved to, and its files as the
  // engine sees them.
  std::filesystem::path TableFolderPath() const { return tableFolder_; }
  TableState InspectState(TableId table) const {
    return InspectTableFile(tableFolder_, Table(table)).state;
  }
  TableOutcome VerifyFile(TableId table) const {
    return VerifyTableFile(tableFolder_, Table(table), NoEvents());
  }

  // Loads the table into `entries` (its bytes) from its file, or, when the
  // file cannot be used and not `loadOnly`, builds it and saves it, as a
  // table set does; the log lines of the large form (the 7-8 pair's) when
  // `largeForm`, whatever the table. The events go to host_, the build runs
  // with buildSettings_. The outcome of the last step.
  TableOutcome LoadOrBuild(std::int8_t* entries, TableId table, bool loadOnly = false,
                           bool largeForm = false) {
    TableOutcome read = ReadTableFile(tableFolder_, Table(table), entries, host_);
    if (read.Ok() || loadOnly) return read;
    return BuildTableFile(tableFolder_, Table(table), largeForm, entries, host_, nullptr,
                          buildSettings_);
  }

  std::filesystem::path folder_;
  // TableFolderPath(): folder_ unless a test sets another.
  std::filesystem::path tableFolder_;
  PatternBuildSettings buildSettings_;
  RecordingEvents host_;
};

}  // namespace tessarion::testing
