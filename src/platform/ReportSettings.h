#pragma once

#include "ReportLimits.h"

#include <QString>
#include <QtGlobal>

class SettingsStore;

// The bounds of report runs in the settings store: what docvane reads
// (MaxTemplateMB, MaxRows, MaxPages, MaxChartPoints) and the memory Taskvane
// gives the generator (GeneratorMemoryMB). Each value is a whole number, 0 for
// no limit; an absent or unreadable value keeps its default.
inline const QString ReportsSettingsKey = QStringLiteral("\\Software\\Taskvane\\Reports");

TReportLimits ReadReportLimits(const SettingsStore& settings);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitized generator reserves terabytes of address space for its shadow
// memory: an address-space limit would stop it before it starts.
constexpr qint64 DefaultGeneratorMemoryMB = 0;
#else
// Ten times what a large report takes, far below what stalls a machine.
constexpr qint64 DefaultGeneratorMemoryMB = 2048;
#endif

// The address space the generator may take, in bytes; 0 for no limit.
qint64 ReadGeneratorMemoryBytes(const SettingsStore& settings);
