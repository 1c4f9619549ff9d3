/*
 * Turns the text of a time field into a local time and writes a local time back as text. Parsing
 * trims the value, tries the four fixed forms in order and hands what none of them takes to the
 * wider ISO 8601 reader. The helpers move one Reader along the text and pass on empty optionals,
 * which make_date and make_time refuse, so a bad part surfaces there. A value with a UTC offset is
 * converted to this machine's local time; one without is taken as local already. Formatting writes
 * the day-first form that parsing tries first.
 */
#include "merge/history_datetime.h"

#include <array>
#include <cstdio>

#include "common/unicode_text.h"
#include "platform/local_clock.h"

namespace brenvik {

using namespace std::chrono;

namespace {

// Reads a value left to right; every read either consumes what it matched or leaves the position.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    // At the end this gives '\0', which is no digit and no separator passed to take, so the reads
    // stop there without a check of their own.
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }

    bool take_any(std::string_view chars) {
        if (at_end() || chars.find(peek()) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }

    // Between min_digits and max_digits ASCII digits, as many as there are.
    std::optional<int> number(std::size_t min_digits, std::size_t max_digits) {
        std::size_t start = pos_;
        int value = 0;
        // Callers ask for at most four digits, so value cannot overflow an int.
        while (pos_ - start < max_digits && peek() >= '0' && peek() <= '9')
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ - start < min_digits) {
            pos_ = start;
            return std::nullopt;
        }
        return value;
    }

    // A fraction of a second read as microseconds; digits after the sixth are ignored.
    std::optional<microseconds> fraction(std::size_t max_digits) {
        std::size_t start = pos_;
        int micros = 0;
        while (peek() >= '0' && peek() <= '9' && pos_ - start < max_digits) {
            int digit = text_[pos_++] - '0';
            // Digits after the sixth are consumed but not added, which keeps micros below
            // 1,000,000 however long the fraction is.
            if (pos_ - start <= 6) micros = micros * 10 + digit;
        }
        std::size_t count = pos_ - start;
        if (count == 0) return std::nullopt;
        // Scales a short fraction up to six digits: ".5" gives 5 with count 1, and five
        // multiplications make it 500000 microseconds.
        for (std::size_t i = count; i < 6; ++i) micros *= 10;
        return microseconds{micros};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<local_days> make_date(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d || *y < 1) return std::nullopt;
    year_month_day date{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
    // Must come before the conversion to local_days, so that a date such as 31.02.2025 gives
    // nothing instead of some other day.
    if (!date.ok()) return std::nullopt;
    return local_days{date};
}

// Only upper bounds are tested because Reader::number never yields a negative value. A leap
// second, 60, is refused.
std::optional<microseconds> make_time(std::optional<int> h, std::optional<int> m, std::optional<int> s) {
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return hours{*h} + minutes{*m} + seconds{*s};
}

// Day, month, hour, minute and second take one or two digits, the year four; date and time are parted
// by white space or by T.
enum class Form { day_month_year, year_month_day_space, year_month_day_t, year_month_day_t_fraction };

std::optional<LocalDateTime> read_form(std::string_view value, Form form) {
    Reader r(value);
    std::optional<int> y, mo, d;
    if (form == Form::day_month_year) {
        d = r.number(1, 2);
        if (!d || !r.take('.')) return std::nullopt;
        mo = r.number(1, 2);
        if (!mo || !r.take('.')) return std::nullopt;
        y = r.number(4, 4);
    } else {
        y = r.number(4, 4);
        if (!y || !r.take('-')) return std::nullopt;
        mo = r.number(1, 2);
        if (!mo || !r.take('-')) return std::nullopt;
        d = r.number(1, 2);
    }
    if (form == Form::day_month_year || form == Form::year_month_day_space) {
        // The first call demands at least one blank; the loop below takes the rest of the run.
        if (!r.take_any(" \t\n\r\f\v")) return std::nullopt;
        while (r.take_any(" \t\n\r\f\v")) {
        }
    } else if (!r.take_any("Tt")) {
        return std::nullopt;
    }
    auto h = r.number(1, 2);
    // A missing colon leaves the part empty instead of returning at once; make_time then refuses
    // it.
    auto mi = r.take(':') ? r.number(1, 2) : std::nullopt;
    auto s = r.take(':') ? r.number(1, 2) : std::nullopt;
    microseconds fraction{0};
    if (form == Form::year_month_day_t_fraction) {
        auto f = r.take('.') ? r.fraction(6) : std::nullopt;
        if (!f) return std::nullopt;
        fraction = *f;
    }
    auto date = make_date(y, mo, d);
    auto time = make_time(h, mi, s);
    // Text left over makes the form fail. Otherwise "2025-03-05T14:07:09+01:00" would be accepted
    // here with its offset lost; this way it goes on to read_iso.
    if (!r.at_end() || !date || !time) return std::nullopt;
    return *date + *time + fraction;
}

// ISO week date: week 1 is the week with the year's first Thursday, days run from Monday = 1.
std::optional<local_days> week_date(int y, int week, int weekday_number) {
    // 4 January lies in week 1 by definition, and the weekday difference is 0 to 6 days. For 2025
    // it is a Saturday, 5 days after Monday, so week 1 starts on 30 December 2024; 2025-W10-3 is
    // 65 days later, 5 March.
    auto monday_of_week_one = [](int of_year) {
        local_days jan4{year{of_year} / January / 4};
        return jan4 - (weekday{jan4} - Monday);
    };
    if (week < 1 || weekday_number < 1 || weekday_number > 7) return std::nullopt;
    local_days date = monday_of_week_one(y) + days{(week - 1) * 7 + weekday_number - 1};
    // Refuses week 53 in a year that has only 52: 2025-W53-1 would be 29 December 2025, which is
    // already the first day of 2026's week 1.
    if (date >= monday_of_week_one(y + 1)) return std::nullopt;
    return date;
}

// YYYY-MM-DD, YYYYMMDD, YYYY-Www[-D] or YYYYWww[D].
std::optional<local_days> iso_date(Reader& r) {
    auto y = r.number(4, 4);
    if (!y) return std::nullopt;
    // The first separator decides for the whole date, so a mixture such as "2025-0305" is refused.
    bool dashes = r.take('-');
    if (r.take('W')) {
        auto week = r.number(2, 2);
        if (!week) return std::nullopt;
        // A week without a day means its Monday.
        std::optional<int> weekday_number = 1;
        if (dashes ? r.take('-') : (r.peek() >= '0' && r.peek() <= '9')) weekday_number = r.number(1, 1);
        if (!weekday_number) return std::nullopt;
        return *y >= 1 ? week_date(*y, *week, *weekday_number) : std::nullopt;
    }
    auto m = r.number(2, 2);
    if (!m || (dashes && !r.take('-'))) return std::nullopt;
    return make_date(y, m, r.number(2, 2));
}

// HH, HH:MM, HH:MM:SS or the same without colons; a fraction (after . or ,) only after the seconds.
std::optional<microseconds> iso_time(Reader& r) {
    auto h = r.number(2, 2);
    if (!h) return std::nullopt;
    bool colons = r.take(':');
    // Parts left out count as zero, so "14" is 14:00:00; a part that is begun but malformed
    // becomes empty and fails in make_time.
    std::optional<int> m = 0, s = 0;
    microseconds fraction{0};
    if (colons || (r.peek() >= '0' && r.peek() <= '9')) {
        m = r.number(2, 2);
        if (m && (colons ? r.take(':') : (r.peek() >= '0' && r.peek() <= '9'))) {
            s = r.number(2, 2);
            if (s && r.take_any(".,")) {
                // No limit on the digits here, so a fraction longer than six digits, which
                // read_form refuses, is still read, cut to microseconds.
                auto f = r.fraction(std::string_view::npos);
                if (!f) return std::nullopt;
                fraction = *f;
            }
        }
    }
    auto time = make_time(h, m, s);
    if (!time) return std::nullopt;
    return *time + fraction;
}

// +HH, +HH:MM, +HHMM, +HH:MM:SS or +HHMMSS, also with a minus; less than a day.
std::optional<seconds> iso_offset(Reader& r) {
    int sign = r.take('+') ? 1 : (r.take('-') ? -1 : 0);
    if (sign == 0) return std::nullopt;
    auto h = r.number(2, 2);
    if (!h) return std::nullopt;
    bool colons = r.take(':');
    std::optional<int> m = 0, s = 0;
    // Whatever follows the hours has to be minutes, since an offset ends the value.
    if (colons || !r.at_end()) {
        m = r.number(2, 2);
        if (m && (colons ? r.take(':') : !r.at_end())) s = r.number(2, 2);
    }
    auto time = make_time(h, m, s);
    if (!time) return std::nullopt;
    return sign * floor<seconds>(*time);
}

std::optional<LocalDateTime> read_iso(std::string value) {
    // The replacement holds no Z, so searching again from the same place cannot loop forever.
    for (std::size_t at = value.find('Z'); at != std::string::npos; at = value.find('Z', at)) {
        value.replace(at, 1, "+00:00");
    }
    Reader r(value);
    auto date = iso_date(r);
    if (!date) return std::nullopt;
    if (r.at_end()) return LocalDateTime{*date};
    if (!r.take_any("Tt ")) return std::nullopt;
    auto time = iso_time(r);
    if (!time) return std::nullopt;
    if (r.at_end()) return *date + *time;
    auto offset = iso_offset(r);
    if (!offset || !r.at_end()) return std::nullopt;
    // Subtracting the offset gives UTC: 14:07:09+01:00 becomes 13:07:09. The count since the epoch
    // is then relabelled as system time, because local_time carries no zone.
    sys_time<microseconds> moment{(*date + *time - *offset).time_since_epoch()};
    return platform::to_local_time(moment);
}

}  // namespace

std::optional<LocalDateTime> parse_history_datetime(std::string_view value) {
    value = trim_space(value);
    if (value.empty()) return std::nullopt;
    // The first form that fits the whole value wins. These forms also take one-digit days, months
    // and hours, which read_iso does not.
    for (Form form : {Form::day_month_year, Form::year_month_day_space, Form::year_month_day_t,
                      Form::year_month_day_t_fraction}) {
        if (auto result = read_form(value, form)) return result;
    }
    return read_iso(std::string(value));
}

std::string format_history_datetime(LocalDateTime value) {
    // floor rounds towards the past, so the time of day below is not negative even for dates
    // before 1970.
    local_days day_part = floor<days>(value);
    year_month_day date{day_part};
    hh_mm_ss<seconds> time{floor<seconds>(value - day_part)};
    std::array<char, 64> text{};
    // The padding to four digits lets read_form, which wants exactly four, read years below 1000
    // back.
    std::snprintf(text.data(), text.size(), "%02u.%02u.%04d %02d:%02d:%02d",
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                  static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text.data();
}

}  // namespace brenvik
