// node-opcua's client subscribed to our server: initial values and every
// change written by another session, a modified subscription, deleting and
// creating again, a client whose connection drops and comes back, and one
// that vanishes without closing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import net from "node:net";
import { fileURLToPath } from "node:url";
import { startServer } from "./server.mjs";
import { connectSession, createClient, disconnectSession, opcua, until } from "./client.mjs";

const { AttributeIds, DataType, StatusCodes, TimestampsToReturn } = opcua;
const timeout = 20000;
const pathId = "ns=1;s=Задача 1.Path";
const executeId = "ns=1;s=Задача 1.Execute";
const counterId = "ns=1;s=Счетчик";

// A TCP relay to the server whose connections the test can cut, as a
// broken network would.
async function relay(port) {
    const sockets = new Set();
    const keep = (socket) => {
        sockets.add(socket);
        socket.on("error", () => {});
        socket.on("close", () => sockets.delete(socket));
    };
    const listener = net.createServer((incoming) => {
        const outgoing = net.connect(port, "127.0.0.1");
        keep(incoming);
        keep(outgoing);
        incoming.pipe(outgoing);
        outgoing.pipe(incoming);
    });
    await new Promise((resolve) => listener.listen(0, "127.0.0.1", resolve));
    return {
        endpointUrl: `opc.tcp://127.0.0.1:${listener.address().port}`,
        cut() {
            for (const socket of sockets)
                socket.destroy();
        },
        close() {
            this.cut();
            listener.close();
        },
    };
}

describe("node-opcua client subscriptions", { timeout: 90000 }, () => {
    let server;
    let reader;
    let writer;

    before(async () => {
        server = await startServer();
        reader = await connectSession(server.endpointUrl);
        writer = await connectSession(server.endpointUrl);
    });

    after(async () => {
        await disconnectSession(reader);
        await disconnectSession(writer);
        await server?.stop();
    });

    async function subscribe(session, publishingInterval = 20) {
        return session.createSubscription2({
            requestedPublishingInterval: publishingInterval,
            requestedLifetimeCount: 600,
            requestedMaxKeepAliveCount: 20,
            maxNotificationsPerPublish: 0,
            publishingEnabled: true,
            priority: 1,
        });
    }

    // Every value the item reports, in order.
    async function watch(subscription, nodeId) {
        const values = [];
        const item = await subscription.monitor({ nodeId, attributeId: AttributeIds.Value },
                                                { samplingInterval: 0, queueSize: 10, discardOldest: true },
                                                TimestampsToReturn.Both);
        item.on("changed", (dataValue) => values.push(dataValue));
        return { item, values };
    }

    const valuesOf = (watched) => watched.values.map((dataValue) => dataValue.value.value);

    async function write(nodeId, dataType, value) {
        const status = await writer.session.write({ nodeId, attributeId: AttributeIds.Value,
                                                    value: { value: { dataType, value } } });
        assert.equal(status, StatusCodes.Good);
    }

    let subscription;
    let path;
    let execute;
    let counter;

    test("gets the initial values of several items at a 20 ms publishing interval", { timeout }, async () => {
        subscription = await subscribe(reader.session);
        assert.equal(subscription.publishingInterval, 20);
        [path, execute, counter] = await Promise.all(
            [pathId, executeId, counterId].map((nodeId) => watch(subscription, nodeId)));
        await until(() => path.values.length && execute.values.length && counter.values.length,
                    "initial values");
        assert.deepEqual(valuesOf(path), ["C:/Отчеты/отчет.fr3"]);
        assert.deepEqual(valuesOf(execute), [false]);
        assert.deepEqual(valuesOf(counter), [7]);
        assert.equal(counter.values[0].value.dataType, DataType.UInt16);
        assert.equal(path.values[0].statusCode, StatusCodes.Good);
        assert.ok(path.values[0].sourceTimestamp instanceof Date);
        assert.ok(await server.waitForEvent((event) => event.startsWith(`item added `) && event.endsWith(" Задача 1.Path")));
    });

    test("gets each change another session writes", { timeout }, async () => {
        for (const text of ["D:/1.fr3", "D:/2.fr3", "D:/3.fr3"])
            await write(pathId, DataType.String, text);
        await write(executeId, DataType.Boolean, true);
        await until(() => path.values.length === 4 && execute.values.length === 2, "changes");
        assert.deepEqual(valuesOf(path), ["C:/Отчеты/отчет.fr3", "D:/1.fr3", "D:/2.fr3", "D:/3.fr3"]);
        assert.deepEqual(valuesOf(execute), [false, true]);
        // The polled counter does not change, so it reports nothing more.
        assert.deepEqual(valuesOf(counter), [7]);
    });

    test("keeps delivering after a ModifySubscription", { timeout }, async () => {
        const revised = await subscription.modify({
            requestedPublishingInterval: 5,
            requestedLifetimeCount: 300,
            requestedMaxKeepAliveCount: 10,
            maxNotificationsPerPublish: 0,
            priority: 2,
        });
        assert.equal(revised.revisedPublishingInterval, 20);
        assert.equal(revised.revisedMaxKeepAliveCount, 10);
        await write(pathId, DataType.String, "E:/после.fr3");
        await until(() => path.values.length === 5, "the change after the modification");
        assert.equal(path.values[4].value.value, "E:/после.fr3");
    });

    test("deletes the subscription and creates it again", { timeout }, async () => {
        const groupId = subscription.subscriptionId;
        await subscription.terminate();
        await server.waitForEvent((event) => event.startsWith("group removed ") && event.endsWith(` ${groupId}`));
        await write(pathId, DataType.String, "F:/между.fr3");
        subscription = await subscribe(reader.session);
        assert.notEqual(subscription.subscriptionId, groupId);
        const again = await watch(subscription, pathId);
        await until(() => again.values.length === 1, "the initial value");
        assert.equal(again.values[0].value.value, "F:/между.fr3");
        assert.equal(path.values.length, 5); // the deleted item heard nothing more
    });

    test("samples at the publishing interval when asked for -1", { timeout }, async () => {
        const slow = await subscribe(reader.session, 250);
        try {
            const item = await slow.monitor({ nodeId: pathId, attributeId: AttributeIds.Value },
                                            { samplingInterval: -1, queueSize: 1, discardOldest: true },
                                            TimestampsToReturn.Both);
            assert.equal(item.monitoringParameters.samplingInterval, 250);
        } finally {
            await slow.terminate();
        }
    });

    test("watches the server's status and time, and other attributes once", { timeout }, async () => {
        const watchdog = await subscribe(reader.session, 50);
        try {
            const seen = {};
            const monitor = async (nodeId, attributeId) => {
                const key = `${nodeId}/${attributeId}`;
                seen[key] = [];
                const item = await watchdog.monitor({ nodeId, attributeId },
                                                    { samplingInterval: 50, queueSize: 1, discardOldest: true },
                                                    TimestampsToReturn.Both);
                item.on("changed", (dataValue) => seen[key].push(dataValue));
                return seen[key];
            };
            const time = await monitor("i=2258", AttributeIds.Value);
            const status = await monitor("i=2256", AttributeIds.Value);
            const state = await monitor("i=2259", AttributeIds.Value);
            const name = await monitor(pathId, AttributeIds.DisplayName);
            await until(() => time.length >= 3 && status.length >= 3, "the time moving on");
            assert.ok(time[2].value.value > time[0].value.value);
            assert.equal(status[0].value.value.state, opcua.ServerState.Running);
            assert.deepEqual(state.map((dataValue) => dataValue.value.value), [opcua.ServerState.Running]);
            assert.deepEqual(name.map((dataValue) => dataValue.value.value.text), ["Path"]);
        } finally {
            await watchdog.terminate();
        }
    });

    test("a client whose connection drops keeps its session and subscription", { timeout }, async () => {
        const link = await relay(server.port);
        const client = createClient({ endpointMustExist: false,
                                      connectionStrategy: { maxRetry: 10, initialDelay: 100, maxDelay: 200 } });
        try {
            await client.connect(link.endpointUrl);
            const session = await client.createSession();
            const dropping = await subscribe(session, 50);
            const watched = await watch(dropping, pathId);
            await until(() => watched.values.length === 1, "the initial value");
            const connected = server.events().filter((event) => event.startsWith("connected "));
            const clientId = connected[connected.length - 1].split(" ")[1];

            const back = new Promise((resolve) => client.once("after_reconnection", resolve));
            link.cut(); // while a Publish request waits
            await server.waitForEvent((event) => event === `disconnected ${clientId} ${session.name}`);
            await back;
            await server.waitForEvent((event) => event === `connected ${clientId}`);
            await write(pathId, DataType.String, "G:/после обрыва.fr3");
            await until(() => valuesOf(watched).includes("G:/после обрыва.fr3"), "the change after the reconnection");
            assert.equal(server.events().filter((event) => event.startsWith(`callback failed ${clientId} `)).length, 0);
            assert.equal(server.events().filter((event) => event === `group removed ${clientId} ${dropping.subscriptionId}`).length, 0);
            await session.close();
        } finally {
            await client.disconnect().catch(() => {});
            client.removeTemporaryFolder();
            link.close();
        }
    });

    test("a client killed without closing ends up disconnected", { timeout }, async () => {
        const connected = () => server.events().filter((event) => event.startsWith("connected "));
        const before = connected().length;
        const child = spawn(process.execPath, [fileURLToPath(new URL("subscriber.mjs", import.meta.url)),
                                               server.endpointUrl, executeId],
                            { stdio: ["ignore", "pipe", "inherit"] });
        await new Promise((resolve, reject) => {
            child.stdout.on("data", (data) => data.toString().includes("subscribed") && resolve());
            child.once("exit", (code) => reject(new Error(`the subscriber ended with ${code}`)));
        });
        const clientId = connected()[before].split(" ")[1];
        child.kill("SIGKILL");
        // At once, not when its session or subscription runs out.
        await server.waitForEvent((event) => event.startsWith(`disconnected ${clientId}`), 2000);
        // The other clients are served as before.
        const watched = await watch(subscription, executeId);
        await write(executeId, DataType.Boolean, false);
        await until(() => valuesOf(watched).includes(false), "a change after the disconnection");
    });
});
