#pragma once

class QTreeWidget;
class QWidget;
class SettingsStore;

// The main window's size and the widths of the list's columns, kept in the
// settings between runs. Values that do not read as sizes are ignored.
void RestoreMainFormLayout(QWidget& window, QTreeWidget& list, const SettingsStore& settings);
void SaveMainFormLayout(const QWidget& window, const QTreeWidget& list, SettingsStore& settings);
