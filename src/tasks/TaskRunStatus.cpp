#include "TaskRunStatus.h"

QString RunStateName(TaskRunState state)
{
    switch (state) {
    case TaskRunState::Idle:
        return QStringLiteral("idle");
    case TaskRunState::Queued:
        return QStringLiteral("queued");
    case TaskRunState::Running:
        return QStringLiteral("running");
    }
    return {};
}
