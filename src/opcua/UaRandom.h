#pragma once

#include <QByteArray>
#include <functional>

// Where session tokens and nonces come from: the system's secure generator,
// or a fixed sequence where a run must repeat (fuzzing).
using UaRandomSource = std::function<QByteArray(int count)>;

QByteArray SystemRandomBytes(int count);
