// The subcommands of tessarion-cli. Each takes the arguments after its name
// and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace tessarion::cli {

int SolveCommand(const std::vector<std::string>& args);
int BenchCommand(const std::vector<std::string>& args);
int TablesCommand(const std::vector<std::string>& args);
int ReadoutCommand(const std::vector<std::string>& args);

// Set by SIGINT; a solve in progress is aborted through the engine's flag.
bool Interrupted();
void InstallInterruptHandler();

}  // namespace tessarion::cli
