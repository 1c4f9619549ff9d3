// Gives the Wine prefix of the tests a printer and asks the system's print dialog, for the tests of printing.
// Wine lists the printers CUPS knows, and a test machine may have none: without a printer the print dialog
// only reports that there is none. This printer lives in the prefix's registry alone.
//
//   test_printer.exe add NAME PPD FILE
//                           adds the printer NAME with Wine's PostScript driver, described by the PPD file
//                           at the Windows path PPD, printing into the Unix file FILE (each job writes it
//                           anew), and makes it the default printer; adding it again changes nothing
//   test_printer.exe list   one "printer NAME PORT" line per printer, then "default NAME" or "no default"
//   test_printer.exe ask    shows the system's print dialog; once it is answered with OK, prints a page with
//                           one line of text on the chosen printer and "printed NAME"; "cancelled" when it is
//                           cancelled, "error 0xCODE" (CommDlgExtendedError) when it could not be shown
#include <windows.h>

#include <commdlg.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

wchar_t* text(const wchar_t* value) {
    return const_cast<wchar_t*>(value);
}

// Says what failed with the system's error code; false, for the callers to pass on.
bool failure(const char* what, DWORD code = GetLastError()) {
    std::fprintf(stderr, "%s failed: error %lu\n", what, code);
    return false;
}

// A port of the local port monitor named by a Unix path: Wine writes what is printed there into that file.
bool add_port(const std::wstring& file) {
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE monitor = nullptr;
    if (!OpenPrinterW(text(L",XcvMonitor Local Port"), &monitor, &admin))
        return failure("opening the port monitor");
    DWORD needed = 0, status = 0;
    const DWORD size = DWORD((file.size() + 1) * sizeof(wchar_t));
    XcvDataW(monitor, L"AddPort", reinterpret_cast<BYTE*>(text(file.c_str())), size, nullptr, 0, &needed,
             &status);
    ClosePrinter(monitor);
    return status == ERROR_SUCCESS || status == ERROR_ALREADY_EXISTS || failure("adding the port", status);
}

// Wine's PostScript driver, which reads what the printer can do from the PPD file.
bool add_driver(const std::wstring& name, const std::wstring& ppd) {
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = text(name.c_str());
    driver.pDriverPath = text(L"wineps.drv");
    driver.pConfigFile = text(L"wineps.drv");
    driver.pDataFile = text(ppd.c_str());
    driver.pDefaultDataType = text(L"RAW");
    return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                               APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY) ||
           GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED || failure("adding the driver");
}

// The driver's output is PostScript already: the spooler's own processor passes it to the port as it is.
bool add_queue(const std::wstring& name, const std::wstring& port) {
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = text(name.c_str());
    printer.pPortName = text(port.c_str());
    printer.pDriverName = text(name.c_str());
    printer.pPrintProcessor = text(L"winprint");
    printer.pDatatype = text(L"RAW");
    printer.pParameters = printer.pShareName = printer.pSepFile = printer.pComment = printer.pLocation =
        text(L"");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (added) {
        ClosePrinter(added);
        return true;
    }
    return GetLastError() == ERROR_PRINTER_ALREADY_EXISTS || failure("adding the printer");
}

int add(const std::wstring& name, const std::wstring& ppd, const std::wstring& file) {
    const bool added = add_port(file) && add_driver(name, ppd) && add_queue(name, file) &&
                       (SetDefaultPrinterW(name.c_str()) || failure("making it the default printer"));
    return added ? 0 : 1;
}

int list() {
    DWORD needed = 0, count = 0;
    const DWORD kinds = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    EnumPrintersW(kinds, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed && !EnumPrintersW(kinds, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        failure("listing the printers");
        return 1;
    }
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        std::printf("printer %s %s\n", utf8(printers[i].pPrinterName).c_str(),
                    utf8(printers[i].pPortName).c_str());
    wchar_t name[256] = {};
    DWORD length = 256;
    if (GetDefaultPrinterW(name, &length))
        std::printf("default %s\n", utf8(name).c_str());
    else
        std::printf("no default\n");
    return 0;
}

bool print_page(HDC printer) {
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = L"Brenvik test page";
    if (StartDocW(printer, &document) <= 0) return false;
    StartPage(printer);
    TextOutW(printer, 300, 300, L"Brenvik test page", 17);
    EndPage(printer);
    return EndDoc(printer) > 0;
}

int ask() {
    PRINTDLGW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.Flags = PD_RETURNDC;
    if (!PrintDlgW(&dialog)) {
        const DWORD code = CommDlgExtendedError();
        if (code == 0)
            std::printf("cancelled\n");
        else
            std::printf("error 0x%lx\n", code);
        return 0;
    }
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames));
    const std::string name = utf8(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset);
    GlobalUnlock(dialog.hDevNames);
    const bool printed = print_page(dialog.hDC);
    DeleteDC(dialog.hDC);
    GlobalFree(dialog.hDevMode);
    GlobalFree(dialog.hDevNames);
    if (!printed) {
        failure("printing the page");
        return 1;
    }
    std::printf("printed %s\n", name.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"add" && argc > 4) return add(argv[2], argv[3], argv[4]);
    if (command == L"list") return list();
    if (command == L"ask") return ask();
    std::fprintf(stderr, "usage: test_printer.exe add NAME PPD FILE | list | ask\n");
    return 2;
}
