// brenvik-bench: measuring tool for the merge; each sub-command lives in its own *_command.cpp file.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench_commands.h"

namespace {

void print_usage() {
    std::fprintf(stderr, "usage:\n");
    for (const auto& command : brenvik::bench::commands()) {
        // The names and usages are string_views, which need not end in a zero byte, so %.*s is
        // given each length, and that argument must be an int.
        std::fprintf(stderr, "  brenvik-bench %.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.usage.size()), command.usage.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage();
        return 2;
    }
    const std::string name = argv[1];
    const auto& list = brenvik::bench::commands();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.name == name; });
    if (found == list.end()) {
        print_usage();
        return 2;
    }
    try {
        // The range skips the program name and the sub-command name; with argc == 2 it is empty,
        // and the command itself decides whether no arguments will do.
        return found->run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
