// Printers of the running system for the tests: added once to the spooler with Wine's built-in
// PostScript driver on the port "FILE:", then opened by every run.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <vector>

namespace xrb::test {

// The printer whose configuration values the cases set.
inline constexpr char16_t kTestPrinterName[] = u"K7120 Test Printer";
// A printer that is never given a configuration value (the spooler here cannot delete one).
inline constexpr char16_t kBarePrinterName[] = u"K7120 Bare Printer";

class TestPrinter {
public:
    explicit TestPrinter(const char16_t* name) : name_(reinterpret_cast<const wchar_t*>(name)) {
        if (!Open() && Add()) Open();
    }
    ~TestPrinter() {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    TestPrinter(const TestPrinter&) = delete;
    TestPrinter& operator=(const TestPrinter&) = delete;

    const char16_t* name() const { return reinterpret_cast<const char16_t*>(name_); }
    // Null when the printer could not be made or opened; error() then says why.
    HANDLE handle() const { return handle_; }
    DWORD error() const { return error_; }

    bool SetNumber(const wchar_t* valueName, DWORD value) {
        return SetPrinterDataW(handle_, const_cast<wchar_t*>(valueName), REG_DWORD,
                               reinterpret_cast<BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    }
    bool SetBytes(const wchar_t* valueName, std::vector<uint8_t> bytes) {
        return SetPrinterDataW(handle_, const_cast<wchar_t*>(valueName), REG_BINARY, bytes.data(),
                               static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    }

private:
    wchar_t* Name() const { return const_cast<wchar_t*>(name_); }

    bool Open() {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW(Name(), &handle_, &defaults)) return true;
        handle_ = nullptr;
        error_ = GetLastError();
        return false;
    }

    bool Add() {
        wchar_t driverName[] = L"Wine PostScript Driver";
        wchar_t driverFile[] = L"wineps.drv";
        wchar_t dataFile[] = L"generic.ppd";
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = driverName;
        driver.pDriverPath = driverFile;
        driver.pDataFile = dataFile;
        driver.pConfigFile = driverFile;
        if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES)) {
            error_ = GetLastError();
            return false;
        }

        wchar_t port[] = L"FILE:";
        wchar_t processor[] = L"WinPrint";
        wchar_t dataType[] = L"RAW";
        PRINTER_INFO_2W printer{};
        printer.pPrinterName = Name();
        printer.pPortName = port;
        printer.pDriverName = driverName;
        printer.pPrintProcessor = processor;
        // Wine's spooler opens no printer that lacks a data type.
        printer.pDatatype = dataType;
        const HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
        if (added == nullptr) {
            error_ = GetLastError();
            return false;
        }
        ClosePrinter(added);
        return true;
    }

    const wchar_t* name_;
    HANDLE handle_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};

}  // namespace xrb::test
