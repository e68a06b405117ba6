/*
 * Prints the version when --version is the only argument; otherwise it hands the arguments,
 * without the program name, to the runner.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/runner.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args == std::vector<std::string>{"--version"}) {
    std::cout << "zelm3-cli " << ZELM_VERSION << "\n";
    return 0;
  }
  return zelm::cli::Main(args, std::cout, std::cerr);
}
