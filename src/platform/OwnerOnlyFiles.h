#pragma once

#include <sys/types.h>

// While it lives, files and folders the process creates can be read only by
// their owner, whatever the user's file mode mask allows others: for
// settings that hold a secret.
class TOwnerOnlyFiles {
public:
    TOwnerOnlyFiles();
    ~TOwnerOnlyFiles();

    TOwnerOnlyFiles(const TOwnerOnlyFiles&) = delete;
    TOwnerOnlyFiles& operator=(const TOwnerOnlyFiles&) = delete;

private:
    mode_t previous_;
};
