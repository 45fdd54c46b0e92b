#pragma once

#include "DateTime.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What the task editor holds when OK is pressed, as far as the checks below
// need it.
struct TaskInput {
    QString name;
    QString templatePath;
    bool exportOn = false;
    QString exportPath; // may hold placeholders such as {date:yyyy-MM-dd}
    // The moment of a one-time task; none for other intervals or while the
    // fields do not make a date yet (their own checks refuse them).
    std::optional<DateTimeParts> onceAt = std::nullopt;
};

// The field a finding is about, so that the editor can mark it.
enum class TaskInputField { Name, Template, ExportPath, OnceMoment };

struct TaskInputFinding {
    TaskInputField field;
    // A refusal keeps the editor open; a warning lets the user confirm the input.
    bool confirmable = false;
    QString message;

    bool operator==(const TaskInputFinding&) const = default;
};

// The task editor's checks of name, template, export folder and one-time
// moment; the numeric fields check themselves as they are read. Looks at the
// file system but changes nothing.
class TaskInputCheck {
public:
    // nameTaken: whether another task holds the name; now: for the one-time moment.
    TaskInputCheck(std::function<bool(const QString&)> nameTaken, SystemTimePoint now);

    // Refusals before warnings, each in field order.
    std::vector<TaskInputFinding> Findings(const TaskInput& input) const;

    // The folder an export path writes into: the folder part before the first
    // placeholder; "." for a bare file name.
    static QString ExportFolder(const QString& exportPath);

private:
    std::optional<TaskInputFinding> CheckName(const QString& name) const;
    static std::optional<TaskInputFinding> CheckTemplate(const QString& path);
    static std::optional<TaskInputFinding> CheckExportFolder(const QString& exportPath);
    std::optional<TaskInputFinding> CheckOnceMoment(const DateTimeParts& moment) const;

    std::function<bool(const QString&)> nameTaken_;
    SystemTimePoint now_;
};
