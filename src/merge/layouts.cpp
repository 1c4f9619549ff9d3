/*
 * Reads layout numbers written as text, under one rule for the command line and another for
 * history rows. Each public function trims its input in its own way and has read_integer split it
 * into sign and digits; value_within then converts the digits where a number is wanted, while
 * layout_as_given works on the digits as text and so has no size limit.
 */
#include "merge/layouts.h"

#include <charconv>
#include <climits>
#include <optional>

#include "common/unicode_text.h"

namespace brenvik {
namespace {

// The command line's largest layout number either way: beyond it everything is layout 1.
constexpr long long ARGUMENT_LIMIT = 1'000'000;

// Compares directly because std::isspace depends on the locale and is undefined for negative char
// values.
bool is_ascii_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim_ascii_blanks(std::string_view text) {
    while (!text.empty() && is_ascii_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The digits are a view into the caller's text, so that text must outlive this.
struct WrittenInteger {
    bool negative = false;
    std::string_view digits;
};

// An optional sign and decimal digits, and nothing else.
std::optional<WrittenInteger> read_integer(std::string_view text) {
    WrittenInteger number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    number.digits = text;
    return number;
}

// The integer's value when its magnitude is at most `limit`.
std::optional<long long> value_within(const WrittenInteger& number, long long limit) {
    long long magnitude = 0;
    const char* end = number.digits.data() + number.digits.size();
    // from_chars reports a number too large for long long as an error, so digits of any length are
    // handled.
    if (std::from_chars(number.digits.data(), end, magnitude).ec != std::errc{} || magnitude > limit) {
        return std::nullopt;
    }
    return number.negative ? -magnitude : magnitude;
}

}  // namespace

int parse_layout(std::string_view text) {
    const std::optional<WrittenInteger> number = read_integer(trim_ascii_blanks(text));
    const std::optional<long long> value = number ? value_within(*number, ARGUMENT_LIMIT) : std::nullopt;
    return value ? static_cast<int>(*value) : 1;
}

std::string layout_as_given(std::string_view text) {
    const std::optional<WrittenInteger> number = read_integer(trim_ascii_blanks(text));
    if (!number) return "1";
    std::string_view digits = number->digits;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // "-007" becomes "-7", while "-0" loses its sign and becomes "0".
    return (number->negative && digits != "0" ? "-" : "") + std::string(digits);
}

int history_layout(std::string_view field) {
    std::string_view text = trim_space(field);
    // read_integer takes a single sign, so "+-4" is read as "-4".
    if (text.starts_with("+-")) text.remove_prefix(1);
    const std::optional<WrittenInteger> number = read_integer(text);
    if (!number) return 0;
    // int's range reaches one further below zero than above it.
    const long long limit = number->negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    // With a 32-bit int, "-2147483648" is kept, but "2147483648" is out of range and gives 0.
    const std::optional<long long> value = value_within(*number, limit);
    return value ? static_cast<int>(*value) : 0;
}

}  // namespace brenvik
