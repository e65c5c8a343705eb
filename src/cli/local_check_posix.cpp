#include "cli/local_check.h"

void UseBinaryOutput()
{
}
