/* mingw-w64's ntstrsafe.h, and its counted-string functions it has not. */
#ifndef KMDF_NTSTRSAFE_H
#define KMDF_NTSTRSAFE_H

#include_next <ntstrsafe.h>

#ifndef NTSTRSAFE_UNICODE_STRING_MAX_CCH
#define NTSTRSAFE_UNICODE_STRING_MAX_CCH 0x7FFF
#endif

static __inline NTSTATUS RtlUnicodeStringVPrintf(PUNICODE_STRING DestinationString, NTSTRSAFE_PCWSTR pszFormat,
                                                 va_list argList)
{
    size_t length = 0;
    NTSTATUS status =
        RtlStringCbVPrintfW(DestinationString->Buffer, DestinationString->MaximumLength, pszFormat, argList);
    if (NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW) {
        RtlStringCbLengthW(DestinationString->Buffer, DestinationString->MaximumLength, &length);
        DestinationString->Length = (USHORT)length;
    }
    return status;
}

static __inline NTSTATUS RtlUnicodeStringPrintf(PUNICODE_STRING DestinationString, NTSTRSAFE_PCWSTR pszFormat, ...)
{
    NTSTATUS status;
    va_list argList;
    va_start(argList, pszFormat);
    status = RtlUnicodeStringVPrintf(DestinationString, pszFormat, argList);
    va_end(argList);
    return status;
}

#endif
