#include "files/mapped_file.h"

#include "streams/system_io.h"

std::string MapErrorText(int error)
{
    if (error == FileTooLargeToMap) {
        return "too large to map into this program's memory";
    }
    if (error == NotARegularFile) {
        return "not a regular file";
    }
    return SystemErrorText(error);
}
