/*
 * Supplies the Russian interface texts as constant data: pairs of a key and its wording, published
 * as one table, with no lookup or formatting done here. Two placeholder styles occur: names in
 * braces, as in "{done} из {total}", and, in some print progress entries, %d, which carries no
 * name, so the order of the numbers matters there. In each failure_ entry a single blank line
 * parts what happened from the advice. Long texts are adjacent literals that the compiler joins
 * with nothing between them, so a piece that breaks between words must carry the space itself. The
 * three-day period is spelled out in several texts, so changing it means editing them.
 */
#include "foundation/lang_tables.h"

namespace brenvik {

namespace {

// Russian texts: the fallback for any code without a table of its own.
// Keys and their order match the other language table; placeholders are the same in both.
constexpr TextEntry ENTRIES[] = {
    // Language window and language change.
    {"choose_language", "Выберите язык"},
    {"language_ru", "Русский"},
    {"language_kk", "Қазақша"},
    {"change_language", "Сменить язык"},
    {"language_saved", "Язык сохранён."},

    // Shortcuts and the Explorer menu.
    {"shortcut_description", "Brenvik — объединение накладных Kaspi"},
    {"menu_root", "{app} — объединить накладные"},
    {"menu_help", "Инструкция {app}"},
    {"menu_installed",
     "Меню установлено.\n\nПункт «{item}» добавлен в меню правой кнопки для ZIP-архивов.\n\nОткрыть "
     "инструкцию по использованию?"},
    {"menu_install_failed", "Не удалось добавить пункт в меню правой кнопки:\n\n{error}"},
    {"menu_removed", "Меню удалено.\n\nПункт «{item}» убран из меню правой кнопки."},
    {"menu_remove_failed", "Не удалось убрать пункт из меню правой кнопки:\n\n{error}"},

    // Layouts and the layout choice window.
    {"mode_1up", "1 на лист (обычно)"},
    {"mode_4up", "4 на лист (2x2)"},
    {"mode_6up", "6 на лист (2x3)"},
    {"mode_9up", "9 на лист (3x3)"},
    {"choose_mode", "Выберите режим объединения:"},
    {"sheet_trim_margins", "Крупнее: обрезать белые поля"},
    {"sheet_cut_guides", "Линии разреза между накладными"},

    // Progress window.
    {"merging_title", "Объединение PDF"},
    {"merging_count", "{done} из {total}"},
    {"merging_waiting_history", "Ждём, пока другой запуск Brenvik закончит работу с историей накладных…"},
    {"merging_hint", "Пожалуйста, подождите.\nПрограмма объединяет выбранные PDF-файлы."},

    // Result window.
    {"done_title", "PDF успешно объединён"},
    {"done_hint",
     "Готовые PDF-файлы созданы.\nОткройте нужный файл, проверьте страницы и отправьте его на печать."},
    {"done_title_nothing_new", "Новых накладных нет"},
    {"done_hint_nothing_new",
     "Все накладные из архива уже обрабатывались за последние три дня.\nФайл содержит только их: "
     "проверьте, не напечатаны ли они уже."},
    {"detail_version", "Версия программы: {version}"},
    {"detail_file_all", "Файл со всеми: {path}"},
    {"detail_file_new", "Файл с новыми: {path}"},
    {"detail_no_new_file", "новых накладных нет"},
    {"detail_mode", "Режим: {mode}"},
    {"detail_new_count", "Новых накладных: {count}"},
    {"detail_pages", "Исходных страниц: {count}"},
    {"detail_sheets_all", "Итоговых листов со всеми: {count}"},
    {"detail_sheets_new", "Итоговых листов с новыми: {count}"},
    {"files_taken", "Взято файлов из архива: {count}"},
    {"detail_not_taken", "Не взяты из архива (не PDF): {count}: {names}"},
    {"detail_margins_trimmed", "Белые поля накладных: обрезаны"},
    {"detail_margins_kept", "Белые поля накладных: не обрезаны"},
    {"detail_small_content",
     "Накладные в среднем занимают меньше половины ячейки: отметьте «{option}» в окне выбора режима (при "
     "запуске с ярлыка)."},
    {"telegram_line", "Присоединяйтесь к чату новостей и поддержки программы в Telegram: {url}"},
    {"btn_open_all", "Открыть все"},
    {"btn_open_new", "Открыть новые"},
    {"btn_open_folder", "Папка с PDF"},
    {"btn_close", "Закрыть"},
    {"open_help", "Инструкция"},
    {"btn_print", "Печать"},

    // Print preview.
    {"print_title", "Печать: {name}"},
    {"print_sheet_of", "Лист {number} из {total}"},
    {"print_previous", "Предыдущий"},
    {"print_next", "Следующий"},
    {"print_zoom_out", "Уменьшить"},
    {"print_zoom_in", "Увеличить"},
    {"print_zoom_fit", "Весь лист"},
    {"print_start", "Печать…"},
    {"print_progress_title", "Печать"},
    {"print_progress_wait", "Идёт печать, подождите…"},
    {"print_progress_document", "Файл:"},
    {"print_progress_label", "Ход печати:"},
    {"print_progress_preparing", "Подготовка"},
    {"print_progress_page", "Печать листа %d"},
    {"print_progress_page_of", "Печать листа %d из %d"},
    {"print_progress_copy_of", " (копия %d из %d)"},
    {"print_progress_cancel", "Отмена"},
    {"print_progress_not_started", "Не удалось начать печать."},
    {"print_progress_error_title", "Ошибка печати"},

    // Old sheets cleanup.
    {"answer_yes", "Да"},
    {"answer_no", "Нет"},
    {"old_sheets_none", "Старых листов нет."},
    {"old_sheets_confirm",
     "Удалить готовые листы старше трёх суток?\n\n{names}\n\nИсходные архивы и история накладных не "
     "пострадают."},
    {"old_sheets_and_more", "и ещё {count}"},
    {"old_sheets_discarded", "Перемещено в корзину файлов: {count}."},
    {"old_sheets_deleted", "Удалено файлов: {count}."},
    {"old_sheets_kept", "Остались на месте:\n{names}"},
    {"old_sheets_kept_in_use", "{name} — открыт в другой программе"},
    {"old_sheets_kept_denied", "{name} — нет прав на удаление"},
    {"old_sheets_kept_other", "{name} — не удалось удалить"},
    {"old_sheets_close_and_retry", "Закройте эти файлы в других программах и нажмите «{button}» ещё раз."},
    {"clean_old_sheets", "Удалить PDF старше 3 дней"},

    // Error window.
    {"error_pdf_failed", "Ошибка при создании PDF."},
    {"error_log_saved", "Файл ошибки сохранён:"},
    {"error_send_log", "Пришлите файл error.log в Telegram: {url}"},
    {"error_open_log_folder", "Открыть папку с логом"},
    {"pdf_library_failed",
     "Программа не может начать работу: не удалось подготовить библиотеку для работы с PDF.\n\n{problem}\n\n"
     "Закройте другие программы, чтобы освободить память, и запустите Brenvik снова. Если это повторится, "
     "пришлите файл error.log из папки logs рядом с программой в Telegram: {url}"},

    // Failures of the menu registration and the archive job; the archive picker.
    {"exe_not_found", "Файл {name}.exe не найден.\n\nПапка:\n{folder}"},
    {"zip_not_found", "ZIP-файл не найден:\n{path}"},
    {"zip_filter", "ZIP-архивы (*.zip)"},
    {"choose_zip", "Выберите ZIP-архив с накладными"},

    // Failures of a merge run that the user can act on: what happened, which file, what to do.
    {"failure_archive_unreadable",
     "Не удаётся прочитать архив или папку, в которой он лежит:\n{files}\n\nСкопируйте архив в папку, к "
     "которой у вас есть доступ, например на рабочий стол, и запустите объединение снова."},
    {"failure_archive_damaged",
     "Архив повреждён или это не ZIP-архив:\n{files}\n\nСкачайте архив с накладными из Kaspi ещё раз и "
     "запустите объединение снова."},
    {"failure_member_encrypted",
     "Файлы в архиве защищены паролем:\n{files}\n\nПрограмма не открывает файлы с паролем. Скачайте архив из "
     "Kaspi ещё раз или упакуйте накладные в новый ZIP-архив без пароля и запустите объединение снова."},
    {"failure_member_unsupported",
     "Файлы в архиве сжаты способом, который программа не поддерживает:\n{files}\n\nРаспакуйте архив, "
     "упакуйте накладные в новый ZIP-архив средствами Windows и запустите объединение снова."},
    {"failure_archive_too_large",
     "Архив слишком большой для распаковки:\n{files}\n\nРазделите накладные на несколько архивов поменьше и "
     "объедините каждый по отдельности."},
    {"failure_no_pdf",
     "В архиве не найдено PDF-файлов накладных:\n{files}\n\nПроверьте, что выбран архив с накладными из "
     "Kaspi, при необходимости скачайте его ещё раз и запустите объединение снова."},
    {"failure_waybill_password",
     "Эти накладные защищены паролем и не открываются:\n{files}\n\nСкачайте их из Kaspi ещё раз или уберите "
     "из архива и запустите объединение снова."},
    {"failure_waybill_no_pages",
     "В этих накладных нет ни одной страницы:\n{files}\n\nСкачайте их из Kaspi ещё раз или уберите из "
     "архива и запустите объединение снова."},
    {"failure_waybill_damaged",
     "Эти накладные повреждены и не читаются:\n{files}\n\nСкачайте их из Kaspi ещё раз или уберите из "
     "архива и запустите объединение снова."},
    {"failure_folder_not_writable",
     "Не удаётся сохранить файл: в папку нельзя записывать.\n{files}\n\nПереместите архив (или программу, "
     "если указана её папка) туда, где можно создавать файлы, например на рабочий стол, и запустите "
     "объединение снова."},
    {"failure_disk_full",
     "На диске не хватает места для файла:\n{files}\n\nОсвободите место на диске, например удалите ненужные "
     "файлы, и запустите объединение снова."},
    {"failure_path_too_long",
     "Слишком длинный путь к файлу:\n{files}\n\nДайте архиву короткое имя или перенесите его в папку поближе "
     "к корню диска, например C:\\Kaspi, и запустите объединение снова."},
    {"failure_file_in_use",
     "Файл открыт в другой программе:\n{files}\n\nЗакройте его в той программе (например, в Excel) и "
     "запустите объединение снова."},
    {"failure_out_of_memory_waybill",
     "Компьютеру не хватило памяти, чтобы прочитать накладную:\n{files}\n\nЗакройте другие программы и "
     "запустите объединение снова. Если ошибка повторится, скачайте эту накладную из Kaspi ещё раз или "
     "уберите "
     "её из архива."},
    {"failure_out_of_memory",
     "Компьютеру не хватило памяти для объединения.\n\nЗакройте другие программы или разделите накладные на "
     "несколько архивов поменьше и запустите объединение снова."},
    {"failure_output_check_failed",
     "Готовый PDF-файл не прошёл проверку:\n{files}\n\nЗапустите объединение снова. Если ошибка повторится, "
     "пришлите файл error.log в Telegram."},
    {"failure_print_no_printer",
     "Нет ни одного принтера, чтобы напечатать файл:\n{path}\n\nПодключите принтер и установите его в "
     "параметрах Windows («Принтеры и сканеры»), затем нажмите «Печать» ещё раз."},
    {"failure_print_error",
     "Не удалось напечатать файл:\n{path}\n\nПроверьте, что принтер включён и подключён и в нём есть бумага, "
     "и нажмите «Печать» ещё раз."},
    {"failure_print_unreadable",
     "Файл с листами не открывается, его нельзя напечатать:\n{path}\n\nПроверьте, что файл не удалён и не "
     "перемещён, или запустите объединение снова, чтобы создать его заново."},
    {"language_not_saved",
     "Не удалось сохранить выбранный язык в файл настроек:\n{path}\n\nПроверьте, что на диске есть место и "
     "в эту папку можно записывать, и выберите язык ещё раз."},
};

}  // namespace

// The one name here outside the unnamed namespace, through which the entries are reached.
// constinit makes the build fail unless the table can be initialised at compile time, so code that
// runs during the start-up of other source files never meets it half built, whatever order those
// files are initialised in. ENTRIES has static storage and lives for the whole run, so a reference
// to it cannot dangle. Its length is deduced from the initialiser: a new entry needs no count
// changed, but a repeated key would compile without complaint from the array itself.
constinit const TextTable TEXTS_RU = ENTRIES;

}  // namespace brenvik
