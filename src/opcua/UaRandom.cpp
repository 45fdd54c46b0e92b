/*
 * Fills count bytes from Qt's system-wide secure random generator.
 */
#include "UaRandom.h"

#include <QRandomGenerator>

QByteArray SystemRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}
