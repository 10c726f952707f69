/*
 * Prints a decode line for each code ForEachCode takes, WriteDecodeLine serving as its callback.
 */
#include "commands/context.h"

#include "commands/code_input.h"

void RunDecode(Context& context, const Words& codes)
{
    ForEachCode(context, codes, WriteDecodeLine);
}
