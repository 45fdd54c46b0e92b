#include "Clock.h"

const Clock& TheSystemClock()
{
    static const SystemClock clock;
    return clock;
}
