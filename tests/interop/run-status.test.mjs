// A task's run status items as a PLC sees them with node-opcua's client: their
// types, their refusal of writes, and the handshake of a run commanded through
// Execute (State queued -> running -> idle, then LastResult and LastError).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startListening } from "./server.mjs";
import { connectSession, disconnectSession, opcua, until } from "./client.mjs";

const { AttributeIds, DataType, StatusCodes, TimestampsToReturn } = opcua;
const timeout = 20000;
const item = (leaf) => `ns=1;s=Задача 1.${leaf}`;
// The exit code every run of the test server ends with.
const exitCode = 2;

describe("run status items", { timeout: 90000 }, () => {
    let server;
    let client;
    let session;

    before(async () => {
        const binary = process.env.TASK_STATUS_SERVER;
        if (!binary)
            throw new Error("TASK_STATUS_SERVER names no server binary");
        server = await startListening(binary, (port) => [String(port), String(exitCode)]);
        ({ client, session } = await connectSession(server.endpointUrl));
    });

    after(async () => {
        await disconnectSession({ client, session });
        await server?.stop();
    });

    test("serves the seven items read-only with their data types", { timeout }, async () => {
        const expected = [
            ["State", DataType.String, "idle"],
            ["LastRun", DataType.DateTime, null],
            ["LastResult", DataType.Int32, 0],
            ["LastError", DataType.String, ""],
            ["LastDuration", DataType.Double, 0],
            ["RunCount", DataType.UInt32, 0],
            ["LastFile", DataType.String, ""],
        ];
        const values = await session.read(expected.map(([leaf]) => ({ nodeId: item(leaf), attributeId: AttributeIds.Value })));
        const accessLevels = await session.read(expected.map(([leaf]) => ({ nodeId: item(leaf), attributeId: AttributeIds.AccessLevel })));
        const dataTypes = await session.read(expected.map(([leaf]) => ({ nodeId: item(leaf), attributeId: AttributeIds.DataType })));
        expected.forEach(([leaf, dataType, value], i) => {
            assert.equal(values[i].statusCode, StatusCodes.Good, leaf);
            assert.equal(values[i].value.dataType, dataType, leaf);
            assert.equal(dataTypes[i].value.value.value, dataType, leaf);
            assert.equal(accessLevels[i].value.value, 1, leaf);
            // An empty string travels as the null string.
            if (value !== null)
                assert.equal(values[i].value.value ?? "", value, leaf);
        });
        // No run yet: the DateTime that stands for none.
        assert.equal(values[1].value.value.getTime(), Date.UTC(1601, 0, 1));
    });

    test("refuses a write to a status item", { timeout }, async () => {
        const status = await session.write({ nodeId: item("State"), attributeId: AttributeIds.Value,
                                             value: { value: { dataType: DataType.String, value: "idle" } } });
        assert.equal(status, StatusCodes.BadNotWritable);
        const count = await session.write({ nodeId: item("RunCount"), attributeId: AttributeIds.Value,
                                            value: { value: { dataType: DataType.UInt32, value: 5 } } });
        assert.equal(count, StatusCodes.BadNotWritable);
    });

    test("follows a run commanded through Execute to its result", { timeout }, async () => {
        const subscription = await session.createSubscription2({
            requestedPublishingInterval: 20,
            requestedLifetimeCount: 600,
            requestedMaxKeepAliveCount: 20,
            maxNotificationsPerPublish: 0,
            publishingEnabled: true,
            priority: 1,
        });
        const watch = async (leaf) => {
            const values = [];
            const monitored = await subscription.monitor({ nodeId: item(leaf), attributeId: AttributeIds.Value },
                                                         { samplingInterval: 0, queueSize: 10, discardOldest: false },
                                                         TimestampsToReturn.Both);
            monitored.on("changed", (dataValue) => values.push(dataValue.value.value));
            return values;
        };
        const states = await watch("State");
        const results = await watch("LastResult");
        await until(() => states.length && results.length, "initial values");

        const before = Date.now();
        const status = await session.write({ nodeId: item("Execute"), attributeId: AttributeIds.Value,
                                             value: { value: { dataType: DataType.Boolean, value: true } } });
        assert.equal(status, StatusCodes.Good);
        await until(() => states.length === 4 && results.length === 2, "the run's changes");
        assert.deepEqual(states, ["idle", "queued", "running", "idle"]);
        assert.deepEqual(results, [0, exitCode]);

        const [error, count, lastRun, duration] = await session.read(
            ["LastError", "RunCount", "LastRun", "LastDuration"].map((leaf) => ({ nodeId: item(leaf), attributeId: AttributeIds.Value })));
        // The code's meaning in the program's own words; the generator's text stays in the log.
        assert.equal(error.value.value, "шаблон отсутствует или повреждён");
        assert.equal(count.value.value, 1);
        assert.ok(lastRun.value.value.getTime() >= before - 1000, lastRun.value.value.toISOString());
        assert.ok(duration.value.value > 0);
        // The run is known to have been this session's command.
        assert.equal(await server.waitForEvent((event) => event.startsWith("due")), `due ${session.name}`);
        await subscription.terminate();
    });
});
