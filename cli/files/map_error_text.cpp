/*
 * Turns a result of MapFile or UnmapFile into words: the negative constants are this program's own
 * errors, and anything else goes to SystemErrorText as the system's code.
 */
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
    if (error == FileShrank) {
        return "was cut short while it was scanned; nothing from it is reported";
    }
    if (error == TooManyMapped) {
        return "more files mapped at once than this program keeps track of";
    }
    return SystemErrorText(error);
}
