#pragma once

// A failure of printing a merged file as data: what went wrong, the file and the toolkit's or library's own
// message. The window that started the printing words it in the language in force.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/utf8_path.h"

namespace brenvik {

enum class PrintFailureKind {
    no_printer,       // the system has no printer to print to
    printer_error,    // the system or the printer stopped the printing
    file_unreadable,  // the merged file cannot be read or drawn
};

class PrintFailure : public std::runtime_error {
public:
    PrintFailure(PrintFailureKind kind, std::filesystem::path file, const std::string& original)
        : std::runtime_error(path_to_utf8(file) + ": " + original),
          kind_(kind),
          file_(std::move(file)),
          original_(original) {}

    PrintFailureKind kind() const { return kind_; }
    const std::filesystem::path& file() const { return file_; }
    // The toolkit's or library's message, kept for the error log.
    const std::string& original() const { return original_; }

private:
    PrintFailureKind kind_;
    std::filesystem::path file_;
    std::string original_;
};

}  // namespace brenvik
