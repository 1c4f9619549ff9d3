#pragma once

// A failure of the archive job as data: what went wrong, which files it concerns and the
// library's or system's own message. The job never words a failure for the user; the layer that
// shows it does, in the language in force at that moment.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brenvik {

enum class FailureKind {
    archive_missing,      // files: the archive as given
    not_a_zip_name,       // the chosen file does not end in .zip
    archive_unreadable,   // the archive or its folder cannot be read (permissions, a folder named x.zip)
    archive_damaged,      // not a ZIP archive, or its data is damaged (CRC, inflate)
    member_encrypted,     // files: the encrypted members
    member_unsupported,   // files: members with a compression method the reader lacks
    archive_too_large,    // unpacking would exceed the limits set for one archive
    no_pdf,               // the archive holds no PDF file
    waybill_password,     // files: waybills that need a password to be opened
    waybill_no_pages,     // files: waybills without a page, or with a page count that is not positive
    waybill_damaged,      // files: waybills the PDF library cannot open, read or draw
    folder_not_writable,  // files: the output or its folder
    disk_full,            // files: the file being written
    path_too_long,        // files: the path concerned
    file_in_use,          // files: the file another program holds
    out_of_memory,
    output_check_failed,  // the written output does not hold what the job reports
    sheets_unreadable,    // files: a written output that cannot be opened or drawn again, for printing
    unexpected,           // anything else: only the original message is known
};

class JobFailure : public std::runtime_error {
public:
    // `files` are names as the user knows them (UTF-8): waybills as the archive calls them, other
    // files as full paths. `original` is the library's or system's message, kept for the error log.
    JobFailure(FailureKind kind, std::vector<std::string> files, std::string original)
        : std::runtime_error(describe(files, original)),
          kind_(kind),
          files_(std::move(files)),
          original_(std::move(original)) {}

    FailureKind kind() const { return kind_; }
    const std::vector<std::string>& files() const { return files_; }
    const std::string& original() const { return original_; }

private:
    // what(): the files in front of the original message, for logs and tests.
    static std::string describe(const std::vector<std::string>& files, const std::string& original) {
        std::string text;
        for (const auto& file : files) {
            if (!text.empty()) text += ", ";
            text += file;
        }
        if (text.empty()) return original;
        return original.empty() ? text : text + ": " + original;
    }

    FailureKind kind_;
    std::vector<std::string> files_;
    std::string original_;
};

}  // namespace brenvik
