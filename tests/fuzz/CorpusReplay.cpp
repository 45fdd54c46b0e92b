// Replays every file of the folders named on the command line through the
// target's check, so that inputs the fuzzer once found stay tested in every
// build.

#include "FuzzCheck.h"

#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    int checked = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        QDirIterator files(QString::fromLocal8Bit(argv[i]), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot be read\n", qPrintable(file.fileName()));
                ++failed;
                continue;
            }
            ++checked;
            if (const auto failure = TargetCheck(file.readAll())) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), failure->c_str());
                ++failed;
            }
        }
    }
    std::printf("%d files checked, %d failed\n", checked, failed);
    // An empty run means a wrong folder, not a clean corpus.
    return checked > 0 && failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
