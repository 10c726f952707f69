/*
 * Runs the dialog tests with the paths from the command line; InitGoogleTest takes its own options
 * out of argv before the three arguments are counted.
 */
#include "ioctl_decoder.h"
#include "program_session.h"

#include <gtest/gtest.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: dialog_window_test PROGRAM ICON-PROBE-DLL STATUS-FILE [gtest options]\n");
        return 2;
    }
    g_ProgramPath = argv[1];
    g_IconProbePath = argv[2];
    InitDeviceTypeNames();
    const int status = RUN_ALL_TESTS();
    return ReportStatus(argv[3], status);
}
