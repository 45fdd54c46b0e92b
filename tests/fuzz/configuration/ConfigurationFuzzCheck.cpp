/*
 * Reads fuzz data as a configuration document into launch tasks, skipping the tasks the loader
 * skips, then writes the kept tasks as XML and reads that XML again. The check fails when the
 * second read is refused, holds a different number of tasks, or writes different bytes from the
 * first write. Inputs refused as a whole, and tasks whose text XML cannot hold, pass. The round
 * trip is exported as TargetCheck for the fuzz entry and the replay.
 */
#include "ConfigurationFuzzCheck.h"

#include "ConfigurationXml.h"
#include "FuzzCheck.h"
#include "LaunchTask.h"

#include <QByteArray>
#include <exception>
#include <memory>
#include <vector>

namespace {

using Tasks = std::vector<std::unique_ptr<TLaunchTask>>;

// The tasks the document holds, skipping the ones the loader skips.
Tasks ReadTasks(const QByteArray& document)
{
    // A ConfigurationError from parsing is not caught here, so it reaches the caller, which treats
    // the whole document as refused.
    const ConfigurationDocument parsed(document);
    Tasks tasks;
    for (const ConfigurationElement& element : parsed.Tasks()) {
        auto task = std::make_unique<TLaunchTask>();
        // A task whose attributes are rejected or throw is dropped, and reading goes on with the
        // next element.
        try {
            if (!ReadTaskAttributes(element, *task, task->Name()))
                continue;
        } catch (const std::exception&) {
            continue; // the loader logs it and goes on
        }
        // Only children that carry both a key and a value become parameters; any other child is
        // ignored.
        for (const ConfigurationElement& parameter : element.Children()) {
            if (parameter.HasAttribute("key") && parameter.HasAttribute("value"))
                task->AddParam(parameter.Attribute("key"), parameter.Attribute("value"));
        }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

QByteArray Written(const Tasks& tasks)
{
    std::vector<const TLaunchTask*> pointers;
    for (const auto& task : tasks)
        pointers.push_back(task.get());
    // The writer takes raw pointers, so the tasks vector keeps ownership and must outlive this
    // call.
    return BuildConfigurationXml(pointers);
}

} // namespace

std::optional<std::string> CheckConfigurationRoundTrip(QByteArrayView data)
{
    Tasks tasks;
    try {
        tasks = ReadTasks(data.toByteArray());
    } catch (const ConfigurationError&) {
        return std::nullopt; // refused as a whole
    }
    QByteArray written;
    try {
        written = Written(tasks);
    } catch (const ConfigurationError&) {
        return std::nullopt; // text that XML cannot hold: saving says so
    }
    Tasks again;
    try {
        again = ReadTasks(written);
    } catch (const ConfigurationError& error) {
        return std::string("the written document is refused: ") + error.what();
    }
    if (again.size() != tasks.size())
        return "the written document holds " + std::to_string(again.size()) + " of " +
               std::to_string(tasks.size()) + " tasks";
    // Writing the reread tasks and comparing bytes finds any field lost or changed, without
    // needing a task comparison.
    if (Written(again) != written)
        return "the tasks change when written and read again";
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckConfigurationRoundTrip;
