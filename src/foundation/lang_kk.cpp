/*
 * Holds the Kazakh texts as a constant array of key and text pairs and publishes it as TEXTS_KK.
 * Keys are plain strings, so one renamed here must also be renamed where it is asked for, such as
 * WORDINGS in failure_text.cpp. Placeholders go by name, so word order is free: with 3 of 10 done,
 * merging_count reads "10 ішінен 3" here and "3 из 10" in Russian. In the failure texts the first
 * blank line parts what happened from the advice. Neighbouring literals are joined as they stand,
 * so a break between words needs its space inside the quotes.
 */
#include "foundation/lang_tables.h"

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
    {"merging_count", "{total} ішінен {done}"},
    {"merging_waiting_history",
     "Brenvik-тің басқа іске қосылуы жүкқұжаттар тарихымен жұмысын аяқтағанша күтеміз…"},
    {"merging_hint", "Күте тұрыңыз.\nБағдарлама таңдалған PDF файлдарын біріктіруде."},

    // Result window.
    {"done_title", "PDF сәтті біріктірілді"},
    {"done_hint",
     "Дайын PDF файлдары жасалды.\nҚажет файлды ашып, беттерін тексеріп, басып шығаруға жіберіңіз."},
    {"done_title_nothing_new", "Жаңа жүкқұжаттар жоқ"},
    {"done_hint_nothing_new",
     "Мұрағаттағы барлық жүкқұжат соңғы үш күнде өңделген.\nФайлда тек солар бар: олардың басып "
     "шығарылған-шығарылмағанын тексеріңіз."},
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
    {"detail_not_taken", "Мұрағаттан алынбаған файлдар (PDF емес): {count}: {names}"},
    {"telegram_line", "Бағдарлама жаңалықтары мен қолдау чатына Telegram-да қосылыңыз: {url}"},
    {"btn_open_all", "Барлығын ашу"},
    {"btn_open_new", "Жаңаларын ашу"},
    {"btn_open_folder", "PDF қалтасы"},
    {"btn_close", "Жабу"},
    {"open_help", "Нұсқаулық"},

    // Old sheets cleanup.
    {"answer_yes", "Иә"},
    {"answer_no", "Жоқ"},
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
    {"zip_filter", "ZIP-мұрағаттар"},
    {"choose_zip", "Жүкқұжаттары бар ZIP-мұрағатты таңдаңыз"},

    // Failures of a merge run that the user can act on: what happened, which file, what to do.
    {"failure_archive_unreadable",
     "Мұрағатты немесе ол жатқан қалтаны оқу мүмкін болмады:\n{files}\n\nМұрағатты өзіңізге рұқсат бар "
     "қалтаға, мысалы жұмыс үстеліне көшіріп, біріктіруді қайта іске қосыңыз."},
    {"failure_archive_damaged",
     "Мұрағат зақымдалған немесе ол ZIP-мұрағат емес:\n{files}\n\nЖүкқұжаттар мұрағатын Kaspi-ден қайта "
     "жүктеп алып, біріктіруді қайта іске қосыңыз."},
    {"failure_member_encrypted",
     "Мұрағаттағы файлдар құпиясөзбен қорғалған:\n{files}\n\nБағдарлама құпиясөзі бар файлдарды ашпайды. "
     "Мұрағатты Kaspi-ден қайта жүктеп алыңыз немесе жүкқұжаттарды құпиясөзсіз жаңа ZIP-мұрағатқа салып, "
     "біріктіруді қайта іске қосыңыз."},
    {"failure_member_unsupported",
     "Мұрағаттағы файлдар бағдарлама қолдамайтын тәсілмен сығылған:\n{files}\n\nМұрағатты ашып, "
     "жүкқұжаттарды Windows құралымен жаңа ZIP-мұрағатқа салыңыз да, біріктіруді қайта іске қосыңыз."},
    {"failure_archive_too_large",
     "Мұрағат ашуға тым үлкен:\n{files}\n\nЖүкқұжаттарды бірнеше шағын мұрағатқа бөліп, әрқайсысын бөлек "
     "біріктіріңіз."},
    {"failure_no_pdf",
     "Мұрағатта жүкқұжаттардың PDF файлдары табылмады:\n{files}\n\nKaspi жүкқұжаттары бар мұрағат "
     "таңдалғанын тексеріңіз, қажет болса оны қайта жүктеп алып, біріктіруді қайта іске қосыңыз."},
    {"failure_waybill_password",
     "Мына жүкқұжаттар құпиясөзбен қорғалған, оларды ашу мүмкін емес:\n{files}\n\nОларды Kaspi-ден қайта "
     "жүктеп алыңыз немесе мұрағаттан алып тастап, біріктіруді қайта іске қосыңыз."},
    {"failure_waybill_no_pages",
     "Мына жүкқұжаттарда бірде-бір бет жоқ:\n{files}\n\nОларды Kaspi-ден қайта жүктеп алыңыз немесе "
     "мұрағаттан алып тастап, біріктіруді қайта іске қосыңыз."},
    {"failure_waybill_damaged",
     "Мына жүкқұжаттар зақымдалған, оларды оқу мүмкін емес:\n{files}\n\nОларды Kaspi-ден қайта жүктеп "
     "алыңыз немесе мұрағаттан алып тастап, біріктіруді қайта іске қосыңыз."},
    {"failure_folder_not_writable",
     "Файлды сақтау мүмкін болмады: қалтаға жазуға рұқсат жоқ.\n{files}\n\nМұрағатты (немесе бағдарламаның "
     "қалтасы көрсетілсе, бағдарламаны) файл жасауға болатын жерге, мысалы жұмыс үстеліне жылжытып, "
     "біріктіруді қайта іске қосыңыз."},
    {"failure_disk_full",
     "Файлға дискіде орын жетпейді:\n{files}\n\nДискіде орын босатыңыз, мысалы қажетсіз файлдарды жойыңыз, "
     "содан кейін біріктіруді қайта іске қосыңыз."},
    {"failure_path_too_long",
     "Файлға дейінгі жол тым ұзын:\n{files}\n\nМұрағатқа қысқа ат беріңіз немесе оны диск түбіріне жақын "
     "қалтаға, мысалы C:\\Kaspi қалтасына жылжытып, біріктіруді қайта іске қосыңыз."},
    {"failure_file_in_use",
     "Файл басқа бағдарламада ашық тұр:\n{files}\n\nФайлды сол бағдарламада (мысалы, Excel-де) жабыңыз да, "
     "біріктіруді қайта іске қосыңыз."},
    {"failure_out_of_memory",
     "Біріктіруге компьютердің жады жетпеді.\n\nБасқа бағдарламаларды жабыңыз немесе жүкқұжаттарды бірнеше "
     "шағын мұрағатқа бөліп, біріктіруді қайта іске қосыңыз."},
    {"failure_output_check_failed",
     "Дайын PDF файлы тексеруден өтпеді:\n{files}\n\nБіріктіруді қайта іске қосыңыз. Қате қайталанса, "
     "error.log файлын Telegram-ға жіберіңіз."},
    {"language_not_saved",
     "Таңдалған тілді баптаулар файлына сақтау мүмкін болмады:\n{path}\n\nДискіде орын бар екенін және бұл "
     "қалтаға жазуға болатынын тексеріп, тілді қайта таңдаңыз."},
};

}  // namespace

// constinit makes the build fail if the table cannot be set up at compile time, so code that runs
// before main() can already read it. It does not make the table read-only, which is why const is
// there as well. ENTRIES lives as long as the program, and its unnamed namespace keeps it apart
// from the array of the same name in the Russian file. A const at namespace scope is private to
// its file unless an extern declaration comes before it, so the include of lang_tables.h has to
// stay.
constinit const TextTable TEXTS_KK = ENTRIES;

}  // namespace brenvik
