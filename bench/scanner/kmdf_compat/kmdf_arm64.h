/* What the kernel's headers declare for ARM64, where mingw-w64's wdm.h and ntddk.h stop short:
   read from each in place of what it has for the other machines. The processor's state is the
   kernel's own, reached through x18 as the kit's inline functions do. */
#if !defined(KMDF_ARM64_WDM)
#define KMDF_ARM64_WDM

#define PASSIVE_LEVEL 0
#define LOW_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define CMCI_LEVEL 5
#define CLOCK_LEVEL 13
#define IPI_LEVEL 14
#define DRS_LEVEL 14
#define POWER_LEVEL 14
#define PROFILE_LEVEL 15
#define HIGH_LEVEL 15

#define KI_USER_SHARED_DATA 0xFFFFF78000000000ULL
#define SharedUserData ((PKUSER_SHARED_DATA const)KI_USER_SHARED_DATA)
#define SharedInterruptTime (KI_USER_SHARED_DATA + 0x8)
#define SharedSystemTime (KI_USER_SHARED_DATA + 0x14)
#define SharedTickCount (KI_USER_SHARED_DATA + 0x320)

#define PAGE_SIZE 0x1000
#define PAGE_SHIFT 12L

typedef struct _KFLOATING_SAVE {
    ULONG Dummy;
} KFLOATING_SAVE, *PKFLOATING_SAVE;

#define KeQueryTickCount(CurrentCount) *(ULONG64*)(CurrentCount) = *(volatile ULONG64*)SharedTickCount
#define KeGetDcacheFillSize() 1L
#define YieldProcessor() __asm__ __volatile__("yield")
#define KeFlushIoBuffers(_Mdl, _ReadOperation, _DmaOperation)
#define DbgRaiseAssertionFailure() __asm__ __volatile__("brk #0xf001")

/* The processor control region's fields the kit's inline functions read. */
#define KMDF_ARM64_PCR_IRQL 0x38
#define KMDF_ARM64_PCR_THREAD 0x988

FORCEINLINE KIRQL KeGetCurrentIrql(VOID)
{
    KIRQL irql;
    __asm__ __volatile__("ldrb %w0, [x18, %1]" : "=r"(irql) : "i"(KMDF_ARM64_PCR_IRQL));
    return irql;
}

FORCEINLINE PKTHREAD KeGetCurrentThread(VOID)
{
    PKTHREAD thread;
    __asm__ __volatile__("ldr %0, [x18, %1]" : "=r"(thread) : "i"(KMDF_ARM64_PCR_THREAD));
    return thread;
}

NTKERNELAPI VOID NTAPI KeLowerIrql(KIRQL NewIrql);
NTKERNELAPI KIRQL NTAPI KfRaiseIrql(KIRQL NewIrql);
#define KeRaiseIrql(a, b) *(b) = KfRaiseIrql(a)
NTKERNELAPI KIRQL NTAPI KeRaiseIrqlToDpcLevel(VOID);
NTKERNELAPI KIRQL NTAPI KeRaiseIrqlToSynchLevel(VOID);

#elif !defined(KMDF_ARM64_NTDDK)
#define KMDF_ARM64_NTDDK

#define PAUSE_PROCESSOR YieldProcessor();
#define KERNEL_STACK_SIZE 0x6000
#define KERNEL_LARGE_STACK_SIZE 0x12000
#define KERNEL_LARGE_STACK_COMMIT KERNEL_STACK_SIZE
#define EXCEPTION_READ_FAULT 0
#define EXCEPTION_WRITE_FAULT 1
#define EXCEPTION_EXECUTE_FAULT 8

#endif
