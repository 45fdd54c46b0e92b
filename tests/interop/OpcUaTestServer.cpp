// An OPC UA server over a few sample items, for the interoperability tests
// and the benchmark:
//   opcua_test_server <port> [<number of extra UInt16 items "Bench.NNNN">
//                             [<milliseconds between changes of every extra item>]]
// With OPCUA_TEST_PKI naming a certificate store, it also offers every
// secured policy and mode with the certificate found or created there, and
// logins of the users in the settings store at <store>/settings. With
// OPCUA_TEST_SECURE=1 it offers neither None nor anonymous logins.
// It prints "listening <port>" once it accepts connections, then "event <text>"
// for what the item server hears, and runs until killed. Every item pushes
// its changes but the read-only counter, which is polled.

#include "FileSettingsStore.h"
#include "HeapReuse.h"
#include "OpcUaServer.h"
#include "OpcUaSettings.h"
#include "SampleItemServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char* argv[])
{
    KeepFreedHeapForReuse(); // as the program does
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    const quint16 port = arguments.value(1).toUShort(&ok);
    const int extraItems = arguments.value(2, QStringLiteral("0")).toInt();
    const int changePeriodMs = arguments.value(3, QStringLiteral("0")).toInt();
    if (!ok) {
        std::fprintf(stderr,
                     "usage: opcua_test_server <port> [<extra items> [<change period ms>]]\n");
        return EXIT_FAILURE;
    }

    SampleItemServer items;
    items.Add(QStringLiteral("Задача 1.Execute"), OpcValue(false),
              OpcAccessReadable | OpcAccessWritable, QStringLiteral("Запуск задачи"));
    items.Add(QStringLiteral("Задача 1.Path"), OpcValue(QStringLiteral("C:/Отчеты/отчет.fr3")));
    items.Add(QStringLiteral("Задача 1.ExportPath"), OpcValue(QStringLiteral("")));
    items.Add(QStringLiteral("Задача 1.Params.Дата"), OpcValue(QStringLiteral("01.01.2024")));
    items.Add(QStringLiteral("A.B.Флаг"), OpcValue(true));
    const OpcItemHandle counter =
        items.Add(QStringLiteral("Счетчик"), OpcValue(quint16(7)), OpcAccessReadable);
    const OpcItemHandle firstExtra = counter + 1;
    for (int i = 0; i < extraItems; ++i)
        items.Add(QStringLiteral("Bench.%1").arg(i, 4, 10, QLatin1Char('0')), OpcValue(quint16(i)));
    items.EnablePushingAll();
    items.ItemAt(counter).pushes = false;
    items.onEvent = [](const QString& event) {
        std::printf("event %s\n", qPrintable(event));
        std::fflush(stdout);
    };
    // Every extra item counts up at each change, so that a client can tell a lost one.
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&items, firstExtra, extraItems] {
        for (OpcItemHandle handle = firstExtra; handle < firstExtra + extraItems; ++handle) {
            const quint16 next = std::get<quint16>(items.ItemAt(handle).value.Get()) + 1;
            items.Change(handle, OpcValue(next));
        }
    });
    if (changePeriodMs > 0)
        changes.start(changePeriodMs);

    UaServerConfig identity;
    identity.manufacturerName = QStringLiteral("Taskvane tests");
    identity.softwareVersion = QStringLiteral("1.0");
    // The server reads where to listen from a settings store, as in the program;
    // the store is gone before the server runs, since the server is killed at the end.
    // With a certificate store the settings stay beside it, for the users who log in.
    const QString pki = qEnvironmentVariable("OPCUA_TEST_PKI");
    std::optional<OpcUaServer> server;
    std::optional<FileSettingsStore> kept;
    {
        QTemporaryDir settingsFolder;
        FileSettingsStore& settings =
            pki.isEmpty() ? kept.emplace(settingsFolder.path())
                          : kept.emplace(QDir(pki).filePath(QStringLiteral("settings")));
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                             QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port));
        // The tests and benchmarks speak None and anonymously too, unless told
        // to serve as a default install does.
        if (qEnvironmentVariable("OPCUA_TEST_SECURE") != QLatin1String("1")) {
            settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"),
                                 QStringLiteral("1"));
            settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"),
                                 QStringLiteral("operate"));
        }
        server.emplace(items, settings, TheSystemClock(), identity, pki);
    }
    if (!server->Start()) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return EXIT_FAILURE;
    }
    std::printf("listening %u\n", server->Port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
