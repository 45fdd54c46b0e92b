#include "RunRecord.h"

namespace {

struct RequesterNameEntry {
    RunRequester requester;
    const char* name;
};

constexpr RequesterNameEntry RequesterNames[] = {
    {RunRequester::Schedule, "schedule"},
    {RunRequester::Window, "window"},
    {RunRequester::OpcClient, "opc"},
};

} // namespace

QString RequesterName(RunRequester requester)
{
    for (const RequesterNameEntry& entry : RequesterNames) {
        if (entry.requester == requester)
            return QLatin1String(entry.name);
    }
    return {};
}

std::optional<RunRequester> RequesterFromName(const QString& name)
{
    for (const RequesterNameEntry& entry : RequesterNames) {
        if (name == QLatin1String(entry.name))
            return entry.requester;
    }
    return std::nullopt;
}

std::vector<qint64> RunIds(const std::vector<RunRecord>& runs)
{
    std::vector<qint64> ids;
    ids.reserve(runs.size());
    for (const RunRecord& run : runs)
        ids.push_back(run.id);
    return ids;
}
