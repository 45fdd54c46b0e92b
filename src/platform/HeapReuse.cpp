#include "HeapReuse.h"

#include <malloc.h>

void KeepFreedHeapForReuse()
{
    constexpr int KeptFreeBytes = 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, KeptFreeBytes);
}
