/*
 * Leaves both streams alone, since POSIX stdio does not translate line breaks.
 */
#include "cli/local_check.h"

void UseBinaryStandardStreams()
{
}
