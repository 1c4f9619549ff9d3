/*
 * Turns separated text into records, and a record back into a line. parse_csv makes one parser for
 * each call: run() asks for records until the text is used up, a record asks for its fields, and a
 * quoted field leaves its inside to quoted_part(). They share the position pos_, which only moves
 * forward, so each step starts where the one before stopped.
 */
#include "common/csv.h"

#include <stdexcept>

namespace brenvik {

namespace {

class CsvParser {
public:
    CsvParser(std::string_view text, char separator) : text_(text), sep_(separator) {}

    // A line end that closes the text adds no empty record, because the loop stops there. The
    // records are moved out, so a parser is good for one run.
    std::vector<CsvRecord> run() {
        while (pos_ < text_.size()) records_.push_back(record());
        return std::move(records_);
    }

private:
    // Reads text_[pos_], so pos_ must be below the size of the text.
    bool at_line_end() const { return text_[pos_] == '\r' || text_[pos_] == '\n'; }

    void skip_line_end() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
    }

    CsvRecord record() {
        CsvRecord fields;
        if (at_line_end()) {
            skip_line_end();
            return fields;
        }
        while (true) {
            // A separator at the very end still opens a field: with ';' the text a; gives two
            // fields, "a" and an empty one.
            fields.push_back(field());
            if (pos_ >= text_.size()) return fields;
            if (at_line_end()) {
                skip_line_end();
                return fields;
            }
            ++pos_;  // the separator
        }
    }

    // A field is quoted only when it begins with a quote; after the closing quote it goes on bare.
    std::string field() {
        std::string value;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            quoted_part(value);
        }
        while (pos_ < text_.size() && text_[pos_] != sep_ && !at_line_end()) value += text_[pos_++];
        return value;
    }

    // Starts after the opening quote and leaves pos_ after the closing one: from a""b" it takes
    // a"b.
    void quoted_part(std::string& value) {
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c != '"') {
                value += c;
            } else if (pos_ < text_.size() && text_[pos_] == '"') {
                value += '"';
                ++pos_;
            } else {
                return;
            }
        }
        throw std::runtime_error("CSV: a quoted field is not closed at the end of the file");
    }

    std::string_view text_;
    char sep_;
    std::size_t pos_ = 0;
    std::vector<CsvRecord> records_;
};

}  // namespace

std::vector<CsvRecord> parse_csv(std::string_view text, char separator) {
    return CsvParser(text, separator).run();
}

std::string format_csv_record(const CsvRecord& fields, char separator) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        const std::string& field = fields[i];
        // With ';' as separator, the field a;"b is written as "a;""b".
        if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

}  // namespace brenvik
