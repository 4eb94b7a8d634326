// tessarion-cli tables when the system cannot give what a build needs.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

TEST(TablesCli, BuildWithoutEnoughMemoryFailsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
  const fs::path folder = fs::path(::testing::TempDir()) / "tessarion-cli-no-memory";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The system itself refuses: room for the 1-7 table (58 MB) but not for
  // its work memory, nor for the 8-15 table.
  const CliResult r =
      RunCli({"tables", "build", "pdb78", "--tables", folder.string()}, "", 0, "", 160u << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tessarion-cli: You do not have enough memory to use this heuristics.\n"
            "You must have at least Windows 64 bit with 6 GB of RAM.\n"
            "tessarion-cli tables: not enough memory for table p815\n");
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tessarion::testing
