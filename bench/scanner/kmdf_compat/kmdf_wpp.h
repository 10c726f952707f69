/* The trace calls of the kit's trace preprocessor: a check of the switch the stub holds,
   then a message of the line; the arguments are not read. */
#ifndef KMDF_WPP_H
#define KMDF_WPP_H

EXTERN_C volatile LONG KmdfWppEnabled;
EXTERN_C GUID KmdfWppGuid;

/* wdm.h declares it for the trace tool's units only. */
#ifndef RUN_WPP
EXTERN_C NTKERNELAPI NTSTATUS __cdecl WmiTraceMessage(TRACEHANDLE LoggerHandle, ULONG MessageFlags, LPGUID MessageGuid,
                                                      USHORT MessageNumber, ...);
#endif

#define KMDF_WPP_TRACE()                                                                                               \
    (KmdfWppEnabled ? (void)WmiTraceMessage(0, 0x2B, &KmdfWppGuid, (USHORT)__LINE__, NULL) : (void)0)

#undef WPP_INIT_TRACING
#undef WPP_CLEANUP
#define WPP_INIT_TRACING(...) ((void)0)
#define WPP_CLEANUP(...) ((void)0)

#endif
