#include "platform/command_line.h"

namespace brenvik::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Started from a terminal or a desktop that keeps its output, the program's standard error says it.
void show_startup_failure(const std::string&, const std::string&) {}

}  // namespace brenvik::platform
