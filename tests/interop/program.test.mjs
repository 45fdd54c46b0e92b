// node-opcua's client against the real Taskvane: the tasks as OPC items,
// runs commanded through Execute, and client activity in the log.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startTaskvane } from "./program.mjs";
import { createClient, opcua } from "./client.mjs";

// A task's items and folder, sorted: its commands, its run status, its parameters.
const taskLeaves = ["1:Execute", "1:ExportPath", "1:LastDuration", "1:LastError", "1:LastFile", "1:LastResult",
                    "1:LastRun", "1:Params", "1:Path", "1:RunCount", "1:State"];

const { AttributeIds, DataType, StatusCodes } = opcua;
const timeout = 30000;

async function connect(endpointUrl, sessionName) {
    const client = createClient();
    await client.connect(endpointUrl);
    const session = await client.createSession();
    return {
        client,
        session,
        sessionName: session.name,
        async close() {
            await session.close().catch(() => {});
            await client.disconnect().catch(() => {});
            client.removeTemporaryFolder();
        },
    };
}

const names = (result) => result.references.map((reference) => reference.browseName.toString());

function write(session, nodeId, dataType, value) {
    return session.write({ nodeId, attributeId: AttributeIds.Value, value: { value: { dataType, value } } });
}

describe("Taskvane over OPC UA", { timeout: 120000 }, () => {
    let program;
    let connection;
    let session;

    before(async () => {
        program = await startTaskvane([
            { name: "Задача 1", path: "/srv/reports/first.fr3", exportPath: "/srv/out/first.pdf",
              params: { Shift: "1" } },
            { name: "A.B", path: "/srv/reports/nested.fr3" },
        ]);
        connection = await connect(program.endpointUrl);
        session = connection.session;
    });

    after(async () => {
        await connection?.close();
        await program?.stop();
    });

    test("a client's connection and name are logged", { timeout }, async () => {
        await program.waitFor("Подключение OPC клиента");
        await program.waitFor("Имя OPC клиента: ");
    });

    test("every task is a folder with its command items", { timeout }, async () => {
        const objects = names(await session.browse("i=85"));
        assert.ok(objects.includes("1:Задача 1"), objects.join());
        assert.ok(objects.includes("1:A"), objects.join());
        const task = names(await session.browse("ns=1;s=Задача 1")).sort();
        assert.deepEqual(task, taskLeaves);
        assert.deepEqual(names(await session.browse("ns=1;s=Задача 1.Params")), ["1:Shift"]);
        // A "." in a task name is one more branch level.
        assert.deepEqual(names(await session.browse("ns=1;s=A")), ["1:B"]);
        assert.ok(names(await session.browse("ns=1;s=A.B")).includes("1:Execute"));

        const types = await session.read([
            { nodeId: "ns=1;s=Задача 1.Execute", attributeId: AttributeIds.DataType },
            { nodeId: "ns=1;s=Задача 1.Path", attributeId: AttributeIds.DataType },
            { nodeId: "ns=1;s=Задача 1.Execute", attributeId: AttributeIds.AccessLevel },
        ]);
        assert.equal(types[0].value.value.value, DataType.Boolean);
        assert.equal(types[1].value.value.value, DataType.String);
        assert.equal(types[2].value.value, 3);
        const path = await session.read({ nodeId: "ns=1;s=Задача 1.Path", attributeId: AttributeIds.Value });
        assert.equal(path.value.value, "/srv/reports/first.fr3");
    });

    test("item ids are case-sensitive, and an unknown one is logged", { timeout }, async () => {
        const read = await session.read({ nodeId: "ns=1;s=Задача 1.execute", attributeId: AttributeIds.Value });
        assert.equal(read.statusCode, StatusCodes.BadNodeIdUnknown);
        await program.waitFor("OPC_E_INVALIDITEMID - Задача 1.execute");
    });

    test("the text 1 written to Execute runs the task once, and its failure is told", { timeout }, async () => {
        const before = program.matching("Запуск Docvane: \"/srv/reports/first.fr3\"").length;
        assert.equal(await write(session, "ns=1;s=Задача 1.Execute", DataType.String, "1"), StatusCodes.Good);
        await program.waitFor("Запись в тег \"Задача 1.Execute\": ");
        await program.waitFor("Запуск Docvane: \"/srv/reports/first.fr3\"", before + 1);
        // The template does not exist: the generator's own code and meaning, never "done".
        await program.waitFor("Задача завершилась с ошибкой: Задача 1, код 2: шаблон отсутствует или повреждён");
        assert.equal(program.matching("Задача выполнена").length, 0);
    });

    test("two writes of true before a tick make one run", { timeout }, async () => {
        const runs = () => program.matching("Запуск Docvane: \"/srv/reports/nested.fr3\"").length;
        const execute = { nodeId: "ns=1;s=A.B.Execute", attributeId: AttributeIds.Value,
                          value: { value: { dataType: DataType.Boolean, value: true } } };
        const results = await session.write([execute, execute]);
        assert.deepEqual(results, [StatusCodes.Good, StatusCodes.Good]);
        await program.waitFor("Запуск Docvane: \"/srv/reports/nested.fr3\"");
        // Several ticks later, still one run.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(runs(), 1);
    });

    test("a subscription sees Execute true from the write to the tick that queues the run", { timeout }, async () => {
        const subscription = await session.createSubscription2({
            requestedPublishingInterval: 20, requestedLifetimeCount: 1000,
            requestedMaxKeepAliveCount: 10, publishingEnabled: true,
        });
        const seen = [];
        const item = await subscription.monitor({ nodeId: "ns=1;s=A.B.Execute", attributeId: AttributeIds.Value },
                                                { samplingInterval: 0, queueSize: 10 },
                                                opcua.TimestampsToReturn.Both);
        item.on("changed", (dataValue) => seen.push(dataValue.value.value));
        const until = async (count) => {
            const deadline = Date.now() + 20000;
            while (seen.length < count && Date.now() < deadline)
                await new Promise((resolve) => setTimeout(resolve, 10));
        };
        await until(1);
        const runs = program.matching("Запуск Docvane: \"/srv/reports/nested.fr3\"").length;
        assert.equal(await write(session, "ns=1;s=A.B.Execute", DataType.Boolean, true), StatusCodes.Good);
        await until(3);
        assert.deepEqual(seen, [false, true, false]);
        await program.waitFor("Запуск Docvane: \"/srv/reports/nested.fr3\"", runs + 1);
        await program.waitFor("Добавление OPC группы: ");
        await program.waitFor("Добавление OPC тега: A.B.Execute");
        await subscription.terminate();
        await program.waitFor("Удаление OPC тега: A.B.Execute");
        await program.waitFor("Удаление OPC группы: ");
    });

    test("written paths and parameters reach the generator at the next run", { timeout }, async () => {
        // By default the program folder's reports/ and out/ are open to clients.
        const template = path.join(program.programFolder, "reports", "changed.fr3");
        const exported = path.join(program.programFolder, "out", "changed.pdf");
        fs.mkdirSync(path.dirname(template));
        fs.mkdirSync(path.dirname(exported));
        fs.writeFileSync(template, "");
        assert.equal(await write(session, "ns=1;s=Задача 1.Path", DataType.String, template), StatusCodes.Good);
        // A client that sends C strings leaves their NUL; it is not part of the path.
        assert.equal(await write(session, "ns=1;s=Задача 1.ExportPath", DataType.String, `${exported}\0`),
                     StatusCodes.Good);
        assert.equal(await write(session, "ns=1;s=Задача 1.Params.Shift", DataType.String, "3"), StatusCodes.Good);
        assert.equal(await write(session, "ns=1;s=Задача 1.Execute", DataType.Boolean, true), StatusCodes.Good);
        const [run] = await program.waitFor(`Запуск Docvane: "${template}"`);
        assert.equal(run, `Запуск Docvane: "${template}" -csilent "-vShift=3" "-cexport:pdf:${exported}"`);
    });

    test("an operator names no file outside the allowed folders, and is logged", { timeout }, async () => {
        const configuration = path.join(program.programFolder, "taskvane.cr");
        const writes = [["Path", "/etc/passwd"], ["ExportPath", configuration],
                        ["ExportPath", path.join(os.homedir(), ".ssh", "authorized_keys")]];
        for (const [leaf, file] of writes) {
            assert.equal(await write(session, `ns=1;s=Задача 1.${leaf}`, DataType.String, file),
                         StatusCodes.BadUserAccessDenied, file);
            await program.waitFor("Запись пути вне разрешённых папок отклонена " +
                                  `"Задача 1.${leaf}" (анонимный вход): ${file}`);
        }
        const path_ = await session.read({ nodeId: "ns=1;s=Задача 1.Path", attributeId: AttributeIds.Value });
        assert.notEqual(path_.value.value, "/etc/passwd");
    });

    test("a second client comes and goes; each is logged", { timeout }, async () => {
        const connected = program.matching("Подключение OPC клиента").length;
        const disconnected = program.matching("Отключение OPC клиента").length;
        const second = await connect(program.endpointUrl);
        await program.waitFor("Подключение OPC клиента", connected + 1);
        await second.close();
        await program.waitFor("Отключение OPC клиента", disconnected + 1);
    });
});

describe("Taskvane with two tasks of the same name", { timeout: 60000 }, () => {
    let program;
    let connection;

    before(async () => {
        program = await startTaskvane([
            { name: "Двойник", path: "/srv/reports/front.fr3", params: { Смена: "1" } },
            { name: "Двойник", path: "/srv/reports/back.fr3" },
            { name: "Другая", path: "/srv/reports/other.fr3" },
        ]);
        connection = await connect(program.endpointUrl);
    });

    after(async () => {
        await connection?.close();
        await program?.stop();
    });

    test("every task stays browsable, the duplicate ids are logged and reads reach the front task", { timeout }, async () => {
        assert.deepEqual(names(await connection.session.browse("i=85")), ["Server", "1:Двойник", "1:Другая"]);
        const task = await connection.session.browse("ns=1;s=Двойник");
        assert.equal(task.statusCode, StatusCodes.Good);
        assert.deepEqual(names(task).sort(), taskLeaves);
        const read = await connection.session.read({ nodeId: "ns=1;s=Двойник.Path", attributeId: AttributeIds.Value });
        assert.equal(read.value.value, "/srv/reports/front.fr3");
        const other = await connection.session.read({ nodeId: "ns=1;s=Другая.Path", attributeId: AttributeIds.Value });
        assert.equal(other.value.value, "/srv/reports/other.fr3");
        const [record] = await program.waitFor("Повторяющиеся идентификаторы тегов");
        assert.ok(record.includes("Двойник.Path"), record);
    });
});

describe("Taskvane as a service", { timeout: 60000 }, () => {
    let program;
    let connection;

    before(async () => {
        program = await startTaskvane([{ name: "Служба", path: "/srv/reports/service.fr3", params: { Смена: "1" } }],
                                      { args: ["--service"] });
        connection = await connect(program.endpointUrl);
    });

    after(async () => {
        await connection?.close();
        await program?.stop();
    });

    test("serves the same items, and a client's Execute runs the task", { timeout }, async () => {
        const { session } = connection;
        assert.deepEqual(names(await session.browse("i=85")), ["Server", "1:Служба"]);
        assert.deepEqual(names(await session.browse("ns=1;s=Служба")).sort(), taskLeaves);
        assert.equal(await write(session, "ns=1;s=Служба.Execute", DataType.Boolean, true), StatusCodes.Good);
        const [start] = await program.waitFor("Запуск Docvane: ");
        assert.ok(start.includes("/srv/reports/service.fr3"), start);
    });
});
