#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace brenvik::testutil {

// Reads the single-quoted literals of a PowerShell line the way PowerShell does: any of the five
// single quotation marks opens or closes a literal, and two of them in a row stand for one.
inline std::vector<std::string> powershell_literals(const std::string& script) {
    static const std::vector<std::string> quotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    auto quote_at = [&](size_t pos) -> size_t {
        for (const std::string& q : quotes)
            if (script.compare(pos, q.size(), q) == 0) return q.size();
        return 0;
    };
    std::vector<std::string> literals;
    for (size_t pos = 0; pos < script.size();) {
        size_t open = quote_at(pos);
        if (!open) {
            ++pos;
            continue;
        }
        pos += open;
        std::string literal;
        for (;;) {
            if (pos >= script.size()) throw std::runtime_error("unterminated literal in: " + script);
            size_t q = quote_at(pos);
            if (!q) {
                literal += script[pos++];
                continue;
            }
            size_t next = quote_at(pos + q);
            if (!next) {
                pos += q;
                break;
            }
            literal += script.substr(pos, q);
            pos += q + next;
        }
        literals.push_back(literal);
    }
    return literals;
}

}  // namespace brenvik::testutil
