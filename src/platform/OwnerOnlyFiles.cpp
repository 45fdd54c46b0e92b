#include "OwnerOnlyFiles.h"

#include <sys/stat.h>

TOwnerOnlyFiles::TOwnerOnlyFiles() : previous_(umask(S_IRWXG | S_IRWXO))
{}

TOwnerOnlyFiles::~TOwnerOnlyFiles()
{
    umask(previous_);
}
