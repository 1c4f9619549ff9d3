#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenvik::bench {

// A sub-command of brenvik-bench: receives the arguments after its name, returns the exit status.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
    std::string_view name;
    std::string_view usage;
    CommandFunction run;
};

// Commands register themselves from their own files, so adding one needs no edit elsewhere.
inline std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}

struct CommandRegistrar {
    CommandRegistrar(std::string_view name, std::string_view usage, CommandFunction run) {
        commands().push_back({name, usage, run});
    }
};

}  // namespace brenvik::bench

#define BRENVIK_BENCH_CONCAT_INNER(a, b) a##b
#define BRENVIK_BENCH_CONCAT(a, b) BRENVIK_BENCH_CONCAT_INNER(a, b)

// Usage at namespace scope: BRENVIK_BENCH_COMMAND(merge, "LAYOUT OUT.pdf IN.pdf...", run_merge);
#define BRENVIK_BENCH_COMMAND(name, usage, function)                                                        \
    static const ::brenvik::bench::CommandRegistrar BRENVIK_BENCH_CONCAT(brenvik_bench_command_, __LINE__)( \
        #name, usage, function)
