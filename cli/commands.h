// The subcommands of tessarion-cli. Each takes the arguments after its name
// and returns the exit status; its usage text is what `help COMMAND` and
// `COMMAND --help` print.
#pragma once

#include <string>
#include <vector>

namespace tessarion::cli {

int SolveCommand(const std::vector<std::string>& args);
int ReadoutCommand(const std::vector<std::string>& args);
int TablesCommand(const std::vector<std::string>& args);
int BenchCommand(const std::vector<std::string>& args);
int RandomCommand(const std::vector<std::string>& args);

extern const char* const kSolveUsage;
extern const char* const kReadoutUsage;
extern const char* const kTablesUsage;
extern const char* const kBenchUsage;
extern const char* const kRandomUsage;

}  // namespace tessarion::cli
