// The subcommands of tessarion-cli. Each takes the arguments after its name
// and returns the exit status; its help is what `help COMMAND` and
// `COMMAND --help` print.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace tessarion::cli {

int SolveCommand(const std::vector<std::string>& args);
int CheckCommand(const std::vector<std::string>& args);
int ShowCommand(const std::vector<std::string>& args);
int ReadoutCommand(const std::vector<std::string>& args);
int TablesCommand(const std::vector<std::string>& args);
int BenchCommand(const std::vector<std::string>& args);
int RandomCommand(const std::vector<std::string>& args);

extern const CommandHelp kSolveHelp;
extern const CommandHelp kCheckHelp;
extern const CommandHelp kShowHelp;
extern const CommandHelp kReadoutHelp;
extern const CommandHelp kTablesHelp;
extern const CommandHelp kBenchHelp;
extern const CommandHelp kRandomHelp;

}  // namespace tessarion::cli
