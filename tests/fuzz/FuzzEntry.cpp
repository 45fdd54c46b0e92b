/*
 * Runs the target's check on each fuzzer input and aborts on failure, so the fuzzer keeps that
 * input as a crash.
 */
#include "FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto failure = TargetCheck(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (failure) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        std::abort();
    }
    return 0;
}
