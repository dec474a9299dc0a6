// Run-time routines of the platform: the exception family, number conversions,
// formatting, file-name parts and file attributes.
#pragma once

#include <cstdint>
#include <exception>

#include "ui/Types.h"

namespace ui {

// The platform's exception family. The application object shows any of them in its
// error box (TApplication::ShowException).
class Exception : public std::exception {
public:
    explicit Exception(String message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }
    String Message;
};

#define UI_EXCEPTION_CLASS(Name, Base)                             \
    class Name : public Base {                                    \
    public:                                                       \
        using Base::Base;                                         \
        const char* ClassName() const override { return #Name; } \
    }

UI_EXCEPTION_CLASS(EConvertError, Exception);
UI_EXCEPTION_CLASS(EStreamError, Exception);
UI_EXCEPTION_CLASS(EFOpenError, EStreamError);     // "Cannot open file "%s". %s"
UI_EXCEPTION_CLASS(EFCreateError, EStreamError);
UI_EXCEPTION_CLASS(EReadError, EStreamError);
UI_EXCEPTION_CLASS(EWriteError, EStreamError);
UI_EXCEPTION_CLASS(EListError, Exception);
UI_EXCEPTION_CLASS(EStringListError, EListError);  // "List index out of bounds (%d)"
UI_EXCEPTION_CLASS(EOutOfResources, Exception);    // "Unable to insert a line"
UI_EXCEPTION_CLASS(EAbort, Exception);             // the silent exception: no error box
#undef UI_EXCEPTION_CLASS

// Ends the running command silently: raises EAbort, which the application's guard lets
// end the handler without showing it.
[[noreturn]] void Abort();

// Input/output error of the files of one-byte records, worded by its code:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", 100 "Read beyond end of file", 101 "Disk full",
// otherwise "I/O error %d" (32: the file is held by another handle without sharing,
// 131: a position before the start of the file was sought).
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};
String InOutErrorText(int errorCode);

// Upper-case hexadecimal with at least `digits` digits. Negative values are written as
// their 32-bit two's complement.
String IntToHex(std::int64_t value, int digits);
String IntToStr(std::int64_t value);
// Decimal, or hexadecimal after "0x", "0X" or "$", with an optional sign; leading and
// trailing blanks are not allowed. Fails with EConvertError
// "'<text>' is not a valid integer value".
int StrToInt(const String& text);
bool TryStrToInt(const String& text, int& value);
// printf-style formatting into a String.
String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
String UpperCase(const String& s);  // ASCII letters only

// File-name parts. The path separator is '/'.
String ExtractFilePath(const String& fileName);  // folder with its trailing separator
String ExtractFileName(const String& fileName);  // name with extension
String ExtractFileExt(const String& fileName);   // from the name's last '.', "" when none
String ChangeFileExt(const String& fileName, const String& extension);
String ExpandFileName(const String& fileName);   // absolute path
bool FileExists(const String& fileName);

// File attributes: bit 0 read-only (this process may not write the file: no write permission
// bit set at all, or none that grants the effective user write access), -1 when the file
// cannot be examined.
constexpr int faReadOnly = 0x01;
constexpr int faDirectory = 0x10;
int FileGetAttr(const String& fileName);

// The system's description of an errno value, as the platform words it for "%s" in
// "Cannot open file "%s". %s" (for example "No such file or directory").
String SysErrorMessage(int errorNumber);

}  // namespace ui
