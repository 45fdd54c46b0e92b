#pragma once

#include "InstanceHolder.h"

#include <QByteArray>
#include <QObject>
#include <functional>

class ControlServer;
class Planner;

// The running copy's side of "taskvane-admin status" and "taskvane-admin
// reload": answers on the control channel beside the single-instance lock.
class ProgramControl final : public QObject {
    Q_OBJECT

public:
    // Reads the configuration anew and gives the answer for the admin tool.
    using Reload = std::function<QByteArray()>;

    // reload: empty where the program does not reload on request; the
    // desktop program reads its file from its window, which may hold edits.
    ProgramControl(const Planner& planner, InstanceHolder self, Reload reload,
                   QObject* parent = nullptr);

    // Listens at path; the log says why when it cannot, and the program runs on.
    void Listen(const QString& path);

private:
    QByteArray Answer(const QByteArray& request);

    const Planner& planner_;
    const InstanceHolder self_;
    const Reload reload_;
    ControlServer* server_;
};
