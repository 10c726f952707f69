/*
 * Hands the command line to RunIoctlCode, whose result becomes the exit status.
 */
#include "run_ioctl_code.h"

int main(int argc, char** argv)
{
    return RunIoctlCode(argc, argv, 0, 1, 2);
}
