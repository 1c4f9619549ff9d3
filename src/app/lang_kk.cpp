/*
 * Supplies the Kazakh wording of the program's windows, menu and failure messages as constant
 * pairs of key and text, handed out through TEXTS_KK. Parts in braces, such as {count} or {path},
 * stand for values and keep their spelling in a translation. Long texts are split into adjacent
 * literals, which the compiler joins with nothing between them, so a blank at the end of a piece
 * is the one between two words. The three-day age of old sheets is written out in both
 * old_sheets_confirm and clean_old_sheets, so a change of that age means editing both.
 */
#include "app/lang_tables.h"

namespace brenvik {

namespace {

// Kazakh texts.
// Keys and their order match the other language table; placeholders are the same in both.
constexpr TextEntry ENTRIES[] = {
    // Language window and language change.
    {"choose_language", "Тілді таңдаңыз"},
    {"language_ru", "Русский"},
    {"language_kk", "Қазақша"},
    {"change_language", "Тілді ауыстыру"},
    {"language_saved", "Тіл сақталды."},

    // Shortcuts and the Explorer menu.
    {"shortcut_description", "Brenvik — Kaspi жүкқұжаттарын біріктіру"},
    {"menu_root", "{app} — жүкқұжаттарды біріктіру"},
    {"menu_help", "{app} нұсқаулығы"},
    {"menu_installed",
     "Мәзір орнатылды.\n\n«{item}» тармағы ZIP-мұрағаттар үшін тінтуірдің оң жақ түймесі мәзіріне "
     "қосылды.\n\nПайдалану нұсқаулығын ашу керек пе?"},
    {"menu_install_failed", "Тінтуір мәзіріне қосу мүмкін болмады:\n\n{error}"},
    {"menu_removed", "Мәзір жойылды.\n\n«{item}» тармағы тінтуір мәзірінен алынды."},
    {"menu_remove_failed", "Тінтуір мәзірінен алу мүмкін болмады:\n\n{error}"},

    // Layouts and the layout choice window.
    {"mode_1up", "Параққа 1 (әдеттегі)"},
    {"mode_4up", "Параққа 4 (2x2)"},
    {"mode_6up", "Параққа 6 (2x3)"},
    {"mode_9up", "Параққа 9 (3x3)"},
    {"choose_mode", "Біріктіру режимін таңдаңыз:"},

    // Progress window.
    {"merging_title", "PDF біріктіру"},
    {"merging_hint", "Күте тұрыңыз.\nБағдарлама таңдалған PDF файлдарын біріктіруде."},

    // Result window.
    {"done_title", "PDF сәтті біріктірілді"},
    {"done_hint",
     "Дайын PDF файлдары жасалды.\nҚажет файлды ашып, беттерін тексеріп, басып шығаруға жіберіңіз."},
    {"detail_version", "Бағдарлама нұсқасы: {version}"},
    {"detail_file_all", "Барлығы бар файл: {path}"},
    {"detail_file_new", "Жаңалары бар файл: {path}"},
    {"detail_no_new_file", "жаңа жүкқұжат жоқ"},
    {"detail_mode", "Режимі: {mode}"},
    {"detail_new_count", "Жаңа жүкқұжаттар: {count}"},
    {"detail_pages", "Бастапқы беттер: {count}"},
    {"detail_sheets_all", "Барлығымен шыққан парақтар: {count}"},
    {"detail_sheets_new", "Жаңаларымен шыққан парақтар: {count}"},
    {"files_taken", "Мұрағаттан алынған файлдар: {count}"},
    {"telegram_line", "Бағдарлама жаңалықтары мен қолдау чатына Telegram-да қосылыңыз: {url}"},
    {"btn_open_all", "Барлығын ашу"},
    {"btn_open_new", "Жаңаларын ашу"},
    {"btn_open_folder", "PDF қалтасы"},
    {"btn_close", "Жабу"},
    {"open_help", "Нұсқаулық"},

    // Old sheets cleanup.
    {"old_sheets_none", "Ескі парақтар жоқ."},
    {"old_sheets_confirm",
     "Үш тәуліктен ескі дайын парақтарды жою керек пе?\n\n{names}\n\nБастапқы мұрағаттар мен жүкқұжат тарихы "
     "зардап шекпейді."},
    {"old_sheets_and_more", "және тағы {count}"},
    {"clean_old_sheets", "3 күннен ескі PDF-ті жою"},

    // Error window.
    {"error_pdf_failed", "PDF жасау кезінде қате шықты."},
    {"error_log_saved", "Қате файлы сақталды:"},
    {"error_send_log", "error.log файлын Telegram-ға жіберіңіз: {url}"},
    {"error_open_log_folder", "Журнал қалтасын ашу"},

    // Failures of the menu registration and the archive job; the archive picker.
    {"exe_not_found", "{name}.exe файлы табылмады.\n\nҚалта:\n{folder}"},
    {"zip_not_found", "ZIP файлы табылмады:\n{path}"},
    {"choose_zip", "Жүкқұжаттары бар ZIP-мұрағатты таңдаңыз"},
};

}  // namespace

// constinit makes the build fail unless this table can be set up before any code runs, so code
// that runs while other globals are being initialised already finds it filled. The entries
// themselves are in an unnamed namespace and reach other source files through this name. A const
// at namespace scope is visible there only when a declaration of it says extern.
constinit const TextTable TEXTS_KK = ENTRIES;

}  // namespace brenvik
