#include "ioctl_code.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The same bytes on every platform: no carriage returns added to the output.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
#endif
    return RunIoctlCode(argc, argv, 0, 1, 2);
}
