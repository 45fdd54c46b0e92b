// node-opcua's client against our server: connect, browse, read, write,
// close and connect again.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./server.mjs";
import { connectSession, disconnectSession, opcua } from "./client.mjs";

const { AttributeIds, DataType, StatusCodes } = opcua;
const timeout = 20000;

describe("node-opcua client", { timeout: 60000 }, () => {
    let server;
    let client;
    let session;

    before(async () => {
        server = await startServer();
        ({ client, session } = await connectSession(server.endpointUrl));
    });

    after(async () => {
        await disconnectSession({ client, session });
        await server?.stop();
    });

    const names = (result) => result.references.map((reference) => reference.browseName.toString());

    async function read(nodeId, attributeId = AttributeIds.Value) {
        return session.read({ nodeId, attributeId });
    }

    async function write(nodeId, dataType, value) {
        return session.write({ nodeId, attributeId: AttributeIds.Value, value: { value: { dataType, value } } });
    }

    test("offers one endpoint without security for anonymous users", { timeout }, async () => {
        const endpoints = await client.getEndpoints();
        assert.equal(endpoints.length, 1);
        assert.equal(endpoints[0].securityMode, opcua.MessageSecurityMode.None);
        assert.equal(endpoints[0].securityPolicyUri, opcua.SecurityPolicy.None);
        assert.equal(endpoints[0].endpointUrl, server.endpointUrl);
        assert.deepEqual(endpoints[0].userIdentityTokens.map((policy) => policy.tokenType),
                         [opcua.UserTokenType.Anonymous]);
    });

    test("filters endpoints by transport profile and servers by URI", { timeout }, async () => {
        const binary = "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";
        const https = "http://opcfoundation.org/UA-Profile/Transport/https-uabinary";
        assert.equal((await client.getEndpoints({ profileUris: [https] })).length, 0);
        assert.equal((await client.getEndpoints({ profileUris: [https, binary] })).length, 1);
        const servers = await client.findServers({});
        assert.deepEqual(servers.map((server) => server.applicationUri), ["urn:taskvane:opcua"]);
        assert.equal((await client.findServers({ serverUris: ["urn:another"] })).length, 0);
        assert.equal((await client.findServers({ serverUris: ["urn:another", "urn:taskvane:opcua"] })).length, 1);
        // The client keeps the last list it got: leave it the whole one.
        assert.equal((await client.getEndpoints()).length, 1);
    });

    test("browses from Objects down to an item", { timeout }, async () => {
        assert.deepEqual(names(await session.browse("i=85")), ["Server", "1:Задача 1", "1:A", "1:Счетчик"]);
        const task = await session.browse("ns=1;s=Задача 1");
        assert.deepEqual(names(task), ["1:Execute", "1:Path", "1:ExportPath", "1:Params"]);
        const params = await session.browse(task.references[3].nodeId);
        assert.equal(params.references[0].nodeId.toString(), "ns=1;s=Задача 1.Params.Дата");
        assert.equal(params.references[0].nodeClass, opcua.NodeClass.Variable);
        const path = await session.translateBrowsePath(
            opcua.makeBrowsePath("i=85", "/1:A/1:B/1:Флаг"));
        assert.equal(path.statusCode, StatusCodes.Good);
        assert.equal(path.targets[0].targetId.toString(), "ns=1;s=A.B.Флаг");
    });

    test("reads and writes a Boolean item", { timeout }, async () => {
        const execute = "ns=1;s=Задача 1.Execute";
        assert.equal((await read(execute)).value.value, false);
        assert.equal((await read(execute, AttributeIds.DataType)).value.value.toString(), "ns=0;i=1");
        assert.equal(await write(execute, DataType.Boolean, true), StatusCodes.Good);
        assert.equal((await read(execute)).value.value, true);
        // A string converts as the item server's clients expect.
        assert.equal(await write(execute, DataType.String, "0"), StatusCodes.Good);
        assert.equal((await read(execute)).value.value, false);
        assert.equal(await write(execute, DataType.String, "не число"), StatusCodes.BadTypeMismatch);
    });

    test("refuses a write whose status or time stamps the item cannot keep", { timeout }, async () => {
        const itemPath = "ns=1;s=Задача 1.ExportPath";
        const before = (await read(itemPath)).value.value;
        const variant = { dataType: DataType.String, value: "D:/не сюда" };
        for (const extra of [{ statusCode: StatusCodes.UncertainInitialValue },
                             { sourceTimestamp: new Date(2024, 0, 1) },
                             { serverTimestamp: new Date(2024, 0, 1) }]) {
            const status = await session.write({ nodeId: itemPath, attributeId: AttributeIds.Value,
                                                 value: { value: variant, ...extra } });
            assert.equal(status, StatusCodes.BadWriteNotSupported, JSON.stringify(extra));
        }
        assert.equal((await read(itemPath)).value.value, before);
        // An explicit Good status is no status to keep.
        const good = await session.write({ nodeId: itemPath, attributeId: AttributeIds.Value,
                                           value: { value: variant, statusCode: StatusCodes.Good } });
        assert.equal(good, StatusCodes.Good);
    });

    test("a string beyond the server's limit fails its write, not the connection", { timeout }, async () => {
        let lost = false;
        const onLost = () => { lost = true; };
        client.on("connection_lost", onLost);
        try {
            const itemPath = "ns=1;s=Задача 1.ExportPath";
            const huge = "x".repeat(1024 * 1024 + 1);
            await assert.rejects(write(itemPath, DataType.String, huge), /BadEncodingLimitsExceeded/);
            assert.notEqual((await read(itemPath)).value.value, huge);
            assert.equal(lost, false);
        } finally {
            client.removeListener("connection_lost", onLost);
        }
    });

    test("reads and writes String items with Cyrillic ids and text", { timeout }, async () => {
        const itemPath = "ns=1;s=Задача 1.Path";
        assert.equal((await read(itemPath)).value.value, "C:/Отчеты/отчет.fr3");
        assert.equal(await write(itemPath, DataType.String, "D:/Отчёты/новый отчёт.fr3"), StatusCodes.Good);
        const value = await read(itemPath);
        assert.equal(value.value.dataType, DataType.String);
        assert.equal(value.value.value, "D:/Отчёты/новый отчёт.fr3");
        assert.equal((await read("ns=1;s=Задача 1.Params.Дата")).value.value, "01.01.2024");
    });

    test("keeps read-only and unknown items apart", { timeout }, async () => {
        const counter = await read("ns=1;s=Счетчик");
        assert.equal(counter.value.dataType, DataType.UInt16);
        assert.equal(counter.value.value, 7);
        assert.equal((await read("ns=1;s=Счетчик", AttributeIds.AccessLevel)).value.value, 1);
        assert.equal(await write("ns=1;s=Счетчик", DataType.UInt16, 8), StatusCodes.BadNotWritable);
        assert.equal((await read("ns=1;s=задача 1.Path")).statusCode, StatusCodes.BadNodeIdUnknown);
        assert.equal((await read("ns=1;s=Задача 1", AttributeIds.Value)).statusCode,
                     StatusCodes.BadAttributeIdInvalid);
    });

    test("reads the Server object", { timeout }, async () => {
        const status = await read("i=2256");
        assert.equal(status.statusCode, StatusCodes.Good);
        assert.equal(status.value.value.state, opcua.ServerState.Running);
        assert.equal(status.value.value.buildInfo.productName, "Taskvane");
        assert.equal((await read("i=2259")).value.value, opcua.ServerState.Running);
        const namespaces = await session.readNamespaceArray();
        assert.deepEqual(namespaces, ["http://opcfoundation.org/UA/", "urn:taskvane:items"]);
        assert.equal((await read("i=2272")).value.value, 20);
        assert.ok((await read("i=11705")).value.value >= 1000);
        const attributes = await session.readAllAttributes("i=2253");
        assert.equal(attributes.browseName.toString(), "Server");
        assert.equal(attributes.nodeClass, opcua.NodeClass.Object);
    });

    test("closes and connects again", { timeout }, async () => {
        await session.close();
        await client.disconnect();
        await client.connect(server.endpointUrl);
        session = await client.createSession();
        assert.equal((await read("ns=1;s=A.B.Флаг")).value.value, true);
    });
});
