#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

using CsvRecord = std::vector<std::string>;

// Splits text into records of fields. Records end with CR LF, LF or CR; a field in double quotes may
// hold the separator, quotes (written twice) and line breaks. As in the common spreadsheet dialect, a
// quote inside a bare field is kept as it is and text after a closing quote is appended to the field.
// An empty line gives a record without fields. Throws std::runtime_error when a quoted field is still
// open at the end of the text.
std::vector<CsvRecord> parse_csv(std::string_view text, char separator);

// One record ending with CR LF. A field holding the separator, a double quote, CR or LF is written in
// double quotes with its quotes doubled; every other field is written bare.
std::string format_csv_record(const CsvRecord& fields, char separator);

}  // namespace brenvik
