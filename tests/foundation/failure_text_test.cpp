/*
 * Checks the words the user gets when a merge or a printing fails, and that the error log keeps
 * the original message. One part builds failures by hand and compares what happened and the advice
 * with fixed or stored texts in both languages. The other part causes real failures by running
 * process_zip on damaged archives, restricted mounts and a blocked history, all inside a test
 * folder. real_cases() describes each cause and what to expect, and one parameterised test runs it
 * per language. The fixture redirects the program folder and HOME and removes the test hooks
 * afterwards.
 */
#include "foundation/failure_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "foundation/error_log.h"
#include "foundation/print_failure.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/archive_job.h"
#include "merge/history.h"
#include "merge/merger.h"
#include "platform/app_path.h"
#include "platform/utf8_path.h"
#include "support/fake_dialogs.h"
#include "support/mounts.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testutil::make_raw_zip;
using testutil::make_zip;
using testutil::minimal_pdf;
using testutil::Mount;
using testutil::TempDir;
using testutil::ZipMember;

// The loops over languages take Russian first; the comparison between translations stores the
// first text and holds the second against it.
constexpr const char* LANGS[] = {"ru", "kk"};

// A waybill whose download went wrong: a PDF header, then a web page instead of the document.
constexpr std::string_view DAMAGED_PDF = "%PDF-1.7\n<html><body>Session expired</body></html>\n";

// Takes a std::function so that lambdas with captures fit. Work that does not fail is reported
// here, and the null result lets the calling test go on to its own checks.
std::exception_ptr caught(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "nothing failed";
    return nullptr;
}

// Counts from 1: waybills(2) gives w1.pdf and w2.pdf, each made from its own name so that the
// contents can differ.
std::vector<ZipMember> waybills(int count) {
    std::vector<ZipMember> members;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "w" + std::to_string(i) + ".pdf";
        members.push_back({name, minimal_pdf(name)});
    }
    return members;
}

// Every kind with files to name gets words of its own in each language, naming the first five files in
// what happened and keeping them out of the advice; the one text is both parts with a blank line between.
TEST(FailureWords, EveryKindNamesItsFilesInBothLanguages) {
    // This list is kept by hand, so a new kind that names files has to be added here to be
    // covered. Running out of memory, a wrong file name and the unexpected kind have tests of
    // their own further down.
    const FailureKind named[] = {
        FailureKind::archive_missing,  FailureKind::archive_unreadable,  FailureKind::archive_damaged,
        FailureKind::member_encrypted, FailureKind::member_unsupported,  FailureKind::archive_too_large,
        FailureKind::no_pdf,           FailureKind::waybill_password,    FailureKind::waybill_no_pages,
        FailureKind::waybill_damaged,  FailureKind::folder_not_writable, FailureKind::disk_full,
        FailureKind::path_too_long,    FailureKind::file_in_use,         FailureKind::output_check_failed,
    };
    // Two names more than the five that are shown, hence the count of 2 expected below.
    const std::vector<std::string> seven = {"01.pdf", "02.pdf", "03.pdf", "04.pdf",
                                            "05.pdf", "06.pdf", "07.pdf"};
    const std::string original = "zlib: data error";
    for (FailureKind kind : named) {
        // A scoped enum cannot be streamed, so the assertion messages show the kind as a number.
        const auto kind_number = static_cast<int>(kind);
        std::string russian;
        for (const char* lang : LANGS) {
            const auto failure = std::make_exception_ptr(JobFailure(kind, {"накладная 7.pdf"}, original));
            const FailureWords one = failure_words(failure, lang);
            EXPECT_THAT(one.what, HasSubstr("накладная 7.pdf")) << kind_number << lang;
            EXPECT_THAT(one.advice, Not(HasSubstr("накладная 7.pdf"))) << kind_number << lang;
            EXPECT_THAT(one.what + one.advice, Not(HasSubstr(original))) << kind_number << lang;
            // A brace left in the words would mean a placeholder that was not filled in.
            EXPECT_THAT(one.what + one.advice, Not(HasSubstr("{"))) << kind_number << lang;
            if (kind == FailureKind::archive_missing) {  // names one archive only, and says no more
                EXPECT_EQ(one.advice, "") << lang;
                EXPECT_EQ(failure_text(failure, lang), one.what) << lang;
                continue;
            }
            EXPECT_NE(one.advice, "") << kind_number << lang;
            EXPECT_EQ(failure_text(failure, lang), one.what + "\n\n" + one.advice) << kind_number << lang;
            // With seven files the list is cut after the fifth and a line with the number left
            // follows. The advice must stay the same as for one file, so it does not depend on how
            // many there are.
            const FailureWords many =
                failure_words(std::make_exception_ptr(JobFailure(kind, seven, original)), lang);
            EXPECT_THAT(many.what, HasSubstr("01.pdf\n02.pdf\n03.pdf\n04.pdf\n05.pdf\n"))
                << kind_number << lang;
            EXPECT_THAT(many.what, HasSubstr(t("old_sheets_and_more", lang, {{"count", 2}})))
                << kind_number << lang;
            EXPECT_THAT(many.what, Not(HasSubstr("06.pdf"))) << kind_number << lang;
            EXPECT_EQ(many.advice, one.advice) << kind_number << lang;
            // The first language stores its words, the second must differ from them. This catches
            // a text that was copied or that falls back to the other language.
            if (russian.empty()) {
                russian = one.what + one.advice;
            } else {
                EXPECT_NE(one.what + one.advice, russian) << kind_number;
            }
        }
    }
}

// The two parts as the seller reads them, in both languages. The advice is cut off in the stored text, so
// a name that holds a blank line stays in what happened.
TEST(FailureWords, WhatHappenedAndTheAdviceInBothLanguages) {
    // Eight names, five of them shown, so the closing line has to say 3 more in either language.
    const std::vector<std::string> eight = {"01.pdf", "02.pdf", "03.pdf", "04.pdf",
                                            "05.pdf", "06.pdf", "07.pdf", "08.pdf"};
    const std::string five = "01.pdf\n02.pdf\n03.pdf\n04.pdf\n05.pdf\n";
    const std::string zip = "C:\\Заказы\\orders.zip";
    struct Case {
        std::string lang;
        JobFailure failure;
        std::string archive;
        FailureWords words;
    };
    // The table covers the three sources of a name: the failure's own files, the archive of the
    // run when the failure has none, and neither, when the job's message is shown and the advice
    // is empty. Two entries hold a blank line inside a name or message, the same mark that
    // separates the two parts, and it must not be taken for that separator.
    const Case cases[] = {
        {"ru",
         JobFailure(FailureKind::waybill_damaged, eight, "no objects found"),
         zip,
         {"Эти накладные повреждены и не читаются:\n" + five + "и ещё 3",
          "Скачайте их из Kaspi ещё раз или уберите из архива и запустите объединение снова."}},
        {"kk",
         JobFailure(FailureKind::waybill_damaged, eight, "no objects found"),
         zip,
         {"Мына жүкқұжаттар зақымдалған, оларды оқу мүмкін емес:\n" + five + "және тағы 3",
          "Оларды Kaspi-ден қайта жүктеп алыңыз немесе мұрағаттан алып тастап, біріктіруді қайта іске "
          "қосыңыз."}},
        {"ru",
         JobFailure(FailureKind::no_pdf, {}, std::string(NO_PDF_IN_ZIP)),
         zip,
         {"В архиве не найдено PDF-файлов накладных:\n" + zip,
          "Проверьте, что выбран архив с накладными из Kaspi, при необходимости скачайте его ещё раз и "
          "запустите объединение снова."}},
        {"kk",
         JobFailure(FailureKind::no_pdf, {}, std::string(NO_PDF_IN_ZIP)),
         zip,
         {"Мұрағатта жүкқұжаттардың PDF файлдары табылмады:\n" + zip,
          "Kaspi жүкқұжаттары бар мұрағат таңдалғанын тексеріңіз, қажет болса оны қайта жүктеп алып, "
          "біріктіруді қайта іске қосыңыз."}},
        // Without the archive of the run there is nothing to name: the job's own message.
        {"kk",
         JobFailure(FailureKind::no_pdf, {}, std::string(NO_PDF_IN_ZIP)),
         "",
         {std::string(NO_PDF_IN_ZIP), ""}},
        {"ru",
         JobFailure(FailureKind::file_in_use, {"отчёт\n\nЗакройте.csv"}, "busy"),
         zip,
         {"Файл открыт в другой программе:\nотчёт\n\nЗакройте.csv",
          "Закройте его в той программе (например, в Excel) и запустите объединение снова."}},
        {"kk",
         JobFailure(FailureKind::out_of_memory, {}, "std::bad_alloc"),
         zip,
         {"Біріктіруге компьютердің жады жетпеді.",
          "Басқа бағдарламаларды жабыңыз немесе жүкқұжаттарды бірнеше шағын мұрағатқа бөліп, біріктіруді "
          "қайта іске қосыңыз."}},
        {"ru",
         JobFailure(FailureKind::unexpected, {"a.pdf"}, "odd\n\nsecond part"),
         zip,
         {"a.pdf: odd\n\nsecond part", ""}},
    };
    for (const Case& c : cases) {
        // The case keeps its own copy of the failure; make_exception_ptr wraps another one. The
        // archive is passed even where the failure names files, to show that those come first.
        const FailureWords words = failure_words(std::make_exception_ptr(c.failure), c.lang, c.archive);
        EXPECT_EQ(words.what, c.words.what) << c.lang << " " << c.failure.what();
        EXPECT_EQ(words.advice, c.words.advice) << c.lang << " " << c.failure.what();
    }
}

// A failed printing names the merged file and says what to do, each kind in its own words; the original
// message stays for the log.
TEST(FailureWords, PrintingFailuresNameTheFileInBothLanguages) {
    // The path is used as a name only; the file does not have to exist.
    const fs::path file = utf8_to_path("C:\\Kaspi\\orders_4 на лист.pdf");
    struct Case {
        PrintFailureKind kind;
        std::string lang;
        FailureWords words;
    };
    const Case cases[] = {
        {PrintFailureKind::no_printer,
         "ru",
         {"Нет ни одного принтера, чтобы напечатать файл:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Подключите принтер и установите его в параметрах Windows («Принтеры и сканеры»), затем нажмите "
          "«Печать» ещё раз."}},
        {PrintFailureKind::no_printer,
         "kk",
         {"Файлды басып шығаратын бірде-бір принтер жоқ:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Принтерді жалғап, оны Windows параметрлерінде («Принтерлер мен сканерлер») орнатыңыз да, «Басып "
          "шығару» түймесін қайта басыңыз."}},
        {PrintFailureKind::printer_error,
         "ru",
         {"Не удалось напечатать файл:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Проверьте, что принтер включён и подключён и в нём есть бумага, и нажмите «Печать» ещё раз."}},
        {PrintFailureKind::printer_error,
         "kk",
         {"Файлды басып шығару мүмкін болмады:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Принтердің қосулы және жалғанған екенін, онда қағаз бар екенін тексеріп, «Басып шығару» түймесін "
          "қайта басыңыз."}},
        {PrintFailureKind::file_unreadable,
         "ru",
         {"Файл с листами не открывается, его нельзя напечатать:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Проверьте, что файл не удалён и не перемещён, или запустите объединение снова, чтобы создать его "
          "заново."}},
        {PrintFailureKind::file_unreadable,
         "kk",
         {"Парақтар файлы ашылмайды, оны басып шығару мүмкін емес:\nC:\\Kaspi\\orders_4 на лист.pdf",
          "Файлдың жойылмағанын және басқа жерге жылжытылмағанын тексеріңіз немесе файлды жаңадан жасау үшін "
          "біріктіруді қайта іске қосыңыз."}},
    };
    for (const Case& c : cases) {
        // No archive is passed, because a printing failure carries its own file. The message
        // "cannot find page 3" must not show up in the words, which are compared in full.
        const auto failure = std::make_exception_ptr(PrintFailure(c.kind, file, "cannot find page 3"));
        const FailureWords words = failure_words(failure, c.lang);
        EXPECT_EQ(words.what, c.words.what) << c.lang;
        EXPECT_EQ(words.advice, c.words.advice) << c.lang;
        EXPECT_EQ(failure_text(failure, c.lang), words.what + "\n\n" + words.advice) << c.lang;
    }
    const PrintFailure failure(PrintFailureKind::file_unreadable, file, "cannot find page 3");
    // original() gives the bare message, while what() combines it with the file, so a log that
    // uses what() can tell which file it was.
    EXPECT_EQ(failure.original(), "cannot find page 3");
    EXPECT_THAT(failure.what(), HasSubstr("cannot find page 3"));
    EXPECT_THAT(failure.what(), HasSubstr("orders_4 на лист.pdf"));
}

// A plain std::bad_alloc from anywhere must read the same as a job failure of the out_of_memory
// kind.
TEST(FailureWords, KindsWithoutFilesAndFixedTexts) {
    const auto text = [](FailureKind kind, const char* lang) {
        return failure_text(std::make_exception_ptr(JobFailure(kind, {}, "original")), lang);
    };
    for (const char* lang : LANGS) {
        EXPECT_EQ(text(FailureKind::not_a_zip_name, lang), t("choose_zip", lang));
        EXPECT_EQ(text(FailureKind::out_of_memory, lang), t("failure_out_of_memory", lang));
        EXPECT_EQ(failure_text(std::make_exception_ptr(std::bad_alloc()), lang),
                  t("failure_out_of_memory", lang));
    }
    // The checks above compare with the stored text itself, so they would also pass if both
    // languages held the same words. This line rules that out.
    EXPECT_NE(t("failure_out_of_memory", "ru"), t("failure_out_of_memory", "kk"));
}

// Memory that ran out while a waybill was read names that waybill and does not advise splitting the
// archive: the waybill alone is the trouble.
TEST(FailureWords, LackOfMemoryWhileReadingAWaybillNamesIt) {
    // The same kind without a file gives the general text; one file name is enough to switch to
    // the text about the waybill.
    const JobFailure failure(FailureKind::out_of_memory, {"day2/waybill_0001.pdf"}, "out of memory");
    for (const char* lang : LANGS) {
        const FailureWords words = failure_words(std::make_exception_ptr(failure), lang);
        EXPECT_NE(words.what.find("day2/waybill_0001.pdf"), std::string::npos) << lang;
        EXPECT_FALSE(words.advice.empty()) << lang;
        // The joined text equals the stored one with the name filled in, so splitting it into two
        // parts and joining them again loses nothing.
        EXPECT_EQ(failure_text(std::make_exception_ptr(failure), lang),
                  t("failure_out_of_memory_waybill", lang, {{"files", "day2/waybill_0001.pdf"}}));
    }
    EXPECT_EQ(failure_words(std::make_exception_ptr(failure), "ru").what,
              "Компьютеру не хватило памяти, чтобы прочитать накладную:\nday2/waybill_0001.pdf");
}

// Failures about the archive that name no file name the archive of the run; others without a file
// to name, and anything unexpected, show their original message.
TEST(FailureWords, MissingNamesFallBackToTheArchiveOrTheOriginal) {
    // The parameter is auto so that make_exception_ptr gets the concrete type. A base class
    // parameter would slice the failure and lose its kind and path.
    const auto text = [](auto failure) {
        return failure_text(std::make_exception_ptr(failure), "ru", "orders.zip");
    };
    // A fault of the archive itself can be pinned on the archive of the run when no file is given.
    EXPECT_EQ(text(JobFailure(FailureKind::archive_damaged, {}, "Not a zip archive")),
              t("failure_archive_damaged", "ru", {{"files", "orders.zip"}}));
    // The archive is not a waybill, so naming it here would mislead; the original message is shown
    // instead. The same goes for a file in use that is not known.
    EXPECT_EQ(text(JobFailure(FailureKind::waybill_damaged, {}, "no objects found")), "no objects found");
    EXPECT_EQ(text(JobFailure(FailureKind::file_in_use, {}, "busy")), "busy");
    EXPECT_EQ(text(JobFailure(FailureKind::unexpected, {"a.pdf"}, "odd")), "a.pdf: odd");
    EXPECT_EQ(text(std::runtime_error("something else")), "something else");
    // An I/O error matches no kind with words of its own, so its message passes through unchanged.
    const std::system_error io(std::make_error_code(std::errc::io_error), "reading");
    EXPECT_EQ(text(io), io.what());
    // A system error of a known kind without a file: the archive's folder is where outputs go.
    const std::system_error full(std::make_error_code(std::errc::no_space_on_device), "writing");
    EXPECT_EQ(text(full), t("failure_disk_full", "ru", {{"files", "orders.zip"}}));
    // A filesystem_error brings its own path, and that path wins over the archive passed in.
    const fs::filesystem_error too_long("cannot open", fs::path("/x/long.pdf"),
                                        std::make_error_code(std::errc::filename_too_long));
    EXPECT_EQ(text(too_long), t("failure_path_too_long", "ru", {{"files", "/x/long.pdf"}}));
}

// The program folder, the user's home, the system's temporary folder and the archives' folder in one
// test folder.
class RealFailures : public ::testing::Test {
public:
    // Declared first because the other folders are built from it, and members are initialised in
    // this order.
    TempDir root_;
    fs::path app_ = root_ / "app";
    fs::path home_ = root_ / "home";
    fs::path work_ = root_ / "work";
    std::string saved_home_;

    void SetUp() override {
        for (const auto& dir : {app_, home_, work_}) fs::create_directories(dir);
        // HOME has to be read before it is overwritten. It is process-wide, so without the restore
        // in TearDown later tests would work in a deleted folder.
        if (const char* h = std::getenv("HOME")) saved_home_ = h;
        ::setenv("HOME", home_.c_str(), 1);
        platform::set_app_dir_for_testing(app_);
    }
    // GoogleTest calls this after a failed assertion too, so a merge or history hook set by one
    // test does not reach the next.
    void TearDown() override {
        ::setenv("HOME", saved_home_.c_str(), 1);
        platform::set_app_dir_for_testing({});
        set_merge_for_testing({});
        set_history_reader_for_testing({});
    }

    // The name may include a subfolder of work_, as in "full/orders.zip", which the mount cases
    // use to put the archive on the mounted folder.
    fs::path archive(const std::string& name, int count = 2) {
        const fs::path path = work_ / name;
        make_zip(path, waybills(count));
        return path;
    }

    // A run that succeeds, so that the history exists.
    void first_run() {
        // The archive lies in root_, not in work_, so its merged file stays out of the folder that
        // is later searched for leftover output.
        const fs::path first = root_ / "first.zip";
        make_zip(first, waybills(1));
        process_zip(first, 4);
    }
};

// The job's failure on `zip` as the error window words it, written to the error log as a failed run
// writes it: the log keeps the original message in full.
struct Shown {
    std::string words;
    std::exception_ptr failure;
};

// Does what a failed run does, in the same order: takes the current exception inside the handler,
// writes it to the log, then words it. The failure is returned along with the words so that a test
// can compare the original message with both. A run that succeeds is reported as a test failure
// and gives an empty result.
Shown fail_and_log(const std::string& zip, const std::string& lang) {
    try {
        process_zip(utf8_to_path(zip), 4);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        write_error_log(t("error_pdf_failed", lang), failure, "ZIP: " + zip);
        return {failure_text(failure, lang, zip), failure};
    }
    ADD_FAILURE() << "the job succeeded on " << zip;
    return {};
}

// One real cause of failure. The parts are functions because the table is built before a fixture
// is set up, when the folders do not exist yet.
struct RealCase {
    // Also becomes the test's name, so titles must still differ once their spaces and signs are
    // turned into underscores.
    std::string title;
    // Makes the failure happen; returns the archive the run was given, or nothing to skip.
    std::function<std::optional<fs::path>(RealFailures&, std::optional<Mount>&)> make;
    // The key of the stored text. The expected words are looked up through it, so rewording a text
    // does not break these cases.
    std::string key;
    // The file the words name: a path, or a waybill as the archive calls it.
    std::function<std::string(const fs::path& archive)> named;
    // What the library or the system said, which the error log keeps.
    std::string original;
};

std::string the_archive(const fs::path& zip) {
    return path_to_utf8(zip);
}

// Takes the wording from the system the test runs on, so the expected message does not depend on
// one C library's phrases.
std::string system_says(std::errc error) {
    return std::make_error_code(error).message();
}

// Copies the name into the returned function, which outlives this call. The archive's path is
// ignored, as a waybill is named by its path inside the archive.
std::function<std::string(const fs::path&)> member(const std::string& name) {
    return [name](const fs::path&) { return name; };
}

// Fits archives called orders.zip merged with 4 to a sheet, which is how the cases and
// fail_and_log() run them.
std::string beside_the_archive(const fs::path& zip) {
    return path_to_utf8(zip.parent_path() / "orders_Brenvik_MERGED_4up.pdf");
}

// Asks for the path when it is called. Asked for while the table is built, it would be the path
// outside the test's program folder, which SetUp sets later.
std::string held_history(const fs::path&) {
    return path_to_utf8(history_csv_path());
}

// Each maker prepares its cause in the fixture's work folder and returns the archive to run. The
// cases that need a mount store it in the caller's optional, so it outlasts the maker and is still
// there during the run; if mounting is refused they return nothing and the test is skipped.
std::vector<RealCase> real_cases() {
    return {
        {"missing archive", [](RealFailures& f, auto&) { return f.work_ / "gone.zip"; }, "zip_not_found",
         the_archive, system_says(std::errc::no_such_file_or_directory)},
        {"archive in a folder that cannot be looked up",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             // The link points to itself, so looking up anything beneath it fails with too many
             // levels of links. Unlike missing permissions, this also stops an administrator
             // account.
             fs::create_symlink("loop", f.work_ / "loop");
             return f.work_ / "loop" / "orders.zip";
         },
         "failure_archive_unreadable", the_archive, system_says(std::errc::too_many_symbolic_link_levels)},
        {"not a ZIP archive",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             testutil::write_file(f.work_ / "orders.zip", "Kaspi: the download was interrupted");
             return f.work_ / "orders.zip";
         },
         "failure_archive_damaged", the_archive, "Not a zip archive"},
        {"archive cut short",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             const fs::path zip = f.archive("orders.zip");
             // A ZIP archive keeps its directory at the end, so half a file has lost it and is no
             // longer recognised as an archive.
             fs::resize_file(zip, fs::file_size(zip) / 2);
             return zip;
         },
         "failure_archive_damaged", the_archive, "Not a zip archive"},
        {"damaged data of a member",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             const fs::path zip = f.work_ / "orders.zip";
             // The first waybill is sound and the second fails its checksum, so the words must
             // name the second, folder included, and not the archive.
             make_raw_zip(
                 zip, {{"w1.pdf", minimal_pdf("w1")}, {"папка/w2.pdf", minimal_pdf("w2"), 0x0800, 0, 1u}});
             return zip;
         },
         "failure_archive_damaged", member("папка/w2.pdf"), "CRC error"},
        {"archive without waybills",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             const fs::path zip = f.work_ / "orders.zip";
             // The archive opens without trouble but holds no PDF, so there is no member to blame
             // and the archive itself is named.
             make_zip(zip, {{"readme.txt", "Kaspi"}, {"папка/w1.jpg", "JFIF"}});
             return zip;
         },
         "failure_no_pdf", the_archive, std::string(NO_PDF_IN_ZIP)},
        {"encrypted member",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             const fs::path zip = f.work_ / "orders.zip";
             // A password is set on the second member alone. The failure must therefore come from
             // that member and name it with its folder and the space in its name.
             make_zip(zip, {{"w1.pdf", minimal_pdf("w1")},
                            {"папка/накладная 2.pdf", minimal_pdf("w2"), "secret"}});
             return zip;
         },
         "failure_member_encrypted", member("папка/накладная 2.pdf"), "No password provided"},
        {"damaged waybill in a subfolder",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             const fs::path zip = f.work_ / "orders.zip";
             // The archive is in order here and the member unpacks; the trouble starts when the
             // PDF is read, so this is a fault of the waybill and not of the archive.
             make_zip(zip,
                      {{"w1.pdf", minimal_pdf("w1")}, {"папка/накладная 2.pdf", std::string(DAMAGED_PDF)}});
             return zip;
         },
         "failure_waybill_damaged", member("папка/накладная 2.pdf"), "no objects found"},
        {"read-only folder",
         [](RealFailures& f, std::optional<Mount>& mount) -> std::optional<fs::path> {
             const fs::path folder = f.work_ / "read-only";
             fs::create_directories(folder);
             mount.emplace(Mount::memory(folder, "1m"));
             if (!mount->mounted()) return std::nullopt;
             // The archive has to be written before the mount turns read-only. After that it can
             // still be read, but the merged file beside it cannot be created. A read-only mount
             // also stops an administrator account, which folder permissions would not.
             const fs::path zip = f.archive("read-only/orders.zip");
             if (!mount->make_read_only()) return std::nullopt;
             return zip;
         },
         "failure_folder_not_writable", beside_the_archive, system_says(std::errc::read_only_file_system)},
        {"full disk",
         [](RealFailures& f, std::optional<Mount>& mount) -> std::optional<fs::path> {
             const fs::path folder = f.work_ / "full";
             fs::create_directories(folder);
             mount.emplace(Mount::memory(folder, "256k"));
             if (!mount->mounted()) return std::nullopt;
             // The archive goes first, while there is room for it; the filler then takes the rest
             // of the 256k.
             const fs::path zip = f.archive("full/orders.zip");
             // Fill what is left, so the merged file finds no room.
             testutil::fill_up(folder / "filler");
             return zip;
         },
         "failure_disk_full", beside_the_archive, system_says(std::errc::no_space_on_device)},
        {"history held by another program",
         [](RealFailures& f, std::optional<Mount>& mount) -> std::optional<fs::path> {
             // The history must exist before it can be mounted over, and this run creates it.
             f.first_run();
             // A file mounted in its place cannot be replaced; reading it still works.
             testutil::write_file(f.root_ / "held.csv", testutil::read_file(history_csv_path()));
             mount.emplace(Mount::bind(f.root_ / "held.csv", history_csv_path()));
             if (!mount->mounted()) return std::nullopt;
             return f.archive("orders.zip", 3);
         },
         "failure_file_in_use", held_history, system_says(std::errc::device_or_resource_busy)},
        {"history that another program does not let be opened",
         [](RealFailures& f, auto&) -> std::optional<fs::path> {
             f.first_run();
             // Set after the first run, so that run still uses the real reader. The exception
             // carries the history's path, which is how the words come to name that file.
             set_history_reader_for_testing([](const fs::path& path) -> std::string {
                 throw fs::filesystem_error("cannot open the file", path,
                                            std::make_error_code(std::errc::device_or_resource_busy));
             });
             return f.archive("orders.zip", 3);
         },
         "failure_file_in_use", held_history, system_says(std::errc::device_or_resource_busy)},
    };
}

// A case as the test output shows it.
void PrintTo(const RealCase& c, std::ostream* out) {
    *out << c.title;
}

// GoogleTest accepts letters, digits and underscores in these names: "not a ZIP archive" becomes
// "not_a_ZIP_archive". The cast matters because isalnum is undefined for negative char values.
std::string test_name(const ::testing::TestParamInfo<RealCase>& info) {
    std::string name = info.param.title;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// Each case is a test of its own, named by its title, so a case that needs a mount skips alone where
// mounting is refused and the others still run.
class RealFailure : public RealFailures, public ::testing::WithParamInterface<RealCase> {};

// A run in each language that fails for a real reason: the error window names the file concerned in
// words of that language, and the error log keeps what the library or the system said.
TEST_P(RealFailure, ShowsWordsNamingTheFile) {
    const RealCase& c = GetParam();
    for (const char* lang : LANGS) {
        SCOPED_TRACE(lang);
        // Both languages run in one test on one fixture, so the archives, history and log of the
        // first round are removed before the second. A log left behind would let the check on its
        // content pass without this run having written anything.
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::remove(history_csv_path());
        fs::remove(app_ / "logs" / "error.log");
        write_language(data_dir(), lang);
        // Lives for one round, so it is gone before the next round deletes work_ and the history,
        // which may have been mounted on.
        std::optional<Mount> mount;
        const std::optional<fs::path> zip = c.make(*this, mount);
        // Ends the whole test, not just this language; a refused mount would be refused in the
        // second round as well.
        if (!zip) GTEST_SKIP() << "this machine does not allow mounting";
        const Shown shown = fail_and_log(path_to_utf8(*zip), lang);
        // The next round's first run needs the real reader again. TearDown would come too late for
        // that.
        set_history_reader_for_testing({});
        const std::string named = c.named(*zip);
        // The name is passed under both placeholders, so the same line serves texts that use
        // either of them.
        EXPECT_EQ(shown.words, t(c.key, lang, {{"files", named}, {"path", named}}));
        const std::string original = as_job_failure(shown.failure).original();
        EXPECT_THAT(original, HasSubstr(c.original));
        // The log is written with CR LF, so the message has to be converted the same way before it
        // can be found there.
        EXPECT_THAT(testutil::read_file(app_ / "logs" / "error.log"), HasSubstr(to_crlf(original)));
        std::error_code ec;
        // The form with an error code is needed for the link that points to itself: looking up
        // that folder fails, and without ec the check would throw instead of giving false.
        if (fs::is_directory(zip->parent_path(), ec)) {
            // No half-made output and no temporary file stays behind.
            for (const std::string& name : testutil::file_names(zip->parent_path())) {
                EXPECT_THAT(name, Not(HasSubstr("_MERGED")));
            }
        }
    }
}

// Together with the title this gives names such as
// EveryCause/RealFailure.ShowsWordsNamingTheFile/full_disk, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(EveryCause, RealFailure, ::testing::ValuesIn(real_cases()), test_name);

// A language that cannot be saved does not come into force: the language read afterwards, in which
// the failure is worded and every later window is shown, is still the one saved before.
TEST_F(RealFailures, ALanguageThatCannotBeSavedIsWordedInTheLanguageStillInForce) {
    const fs::path settings = data_dir() / "data" / "settings.json";
    // A std::string instead of a pointer, so that the comparison with "ru" below compares the
    // text.
    for (const std::string lang : LANGS) {
        // Clears the blocker of the round before; with it in place the language could not be set
        // at the start of this round.
        fs::remove_all(data_dir() / "data" / "settings.tmp");
        write_language(data_dir(), lang);
        // A folder with a file in it now stands where the temporary settings file goes, so the
        // next save fails while settings.json keeps the language just written.
        testutil::write_file(data_dir() / "data" / "settings.tmp" / "blocker", "x");
        const std::exception_ptr failure =
            caught([&] { write_language(data_dir(), lang == "ru" ? "kk" : "ru"); });
        EXPECT_EQ(current_language(), lang);
        // The words name settings.json, the file the user knows, and not the temporary one that
        // was in the way.
        EXPECT_EQ(failure_text(failure, current_language()),
                  t("language_not_saved", lang, {{"path", settings}}));
    }
}

TEST_F(RealFailures, AnOutOfMemoryMergeIsWorded) {
    // The hook replaces the merge itself. The archive is a sound one, so that the run gets as far
    // as merging before the memory seems to run out.
    set_merge_for_testing(
        [](const std::vector<fs::path>&, const fs::path&, int) -> MergeOutcome { throw std::bad_alloc(); });
    const std::exception_ptr failure = caught([&] { process_zip(archive("orders.zip"), 1); });
    EXPECT_EQ(failure_text(failure, "kk"), t("failure_out_of_memory", "kk"));
}

TEST_F(RealFailures, TheErrorLogKeepsTheOriginalMessage) {
    write_language(data_dir(), "kk");
    // The same self-pointing link as in the table, used here because the system's message differs
    // clearly from the words shown.
    fs::create_symlink("loop", work_ / "loop");
    const std::string zip = path_to_utf8(work_ / "loop" / "orders.zip");
    const Shown shown = fail_and_log(zip, "kk");
    EXPECT_EQ(shown.words, t("failure_archive_unreadable", "kk", {{"files", zip}}));
    const std::string log = testutil::read_file(app_ / "logs" / "error.log");
    const std::string original = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    EXPECT_THAT(log, HasSubstr("Exception:"));
    EXPECT_THAT(log, HasSubstr(original));
    EXPECT_THAT(log, HasSubstr(zip));
    // The system's message belongs in the log alone; the words must do without it, though both
    // name the archive.
    EXPECT_THAT(shown.words, Not(HasSubstr(original)));
}

}  // namespace
}  // namespace brenvik
