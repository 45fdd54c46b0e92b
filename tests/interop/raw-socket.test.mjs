// Hostile bytes over a plain socket: the server answers with an Error
// message or drops the connection, and stays up for the next client, also
// while idle connections take every place it has.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import net from "node:net";
import { startServer } from "./server.mjs";
import { createClient, opcua } from "./client.mjs";

const timeout = 10000;

function chunk(type, payload, declaredSize) {
    const header = Buffer.alloc(8);
    header.write(type, 0, "latin1");
    header.writeUInt32LE(declaredSize ?? 8 + payload.length, 4);
    return Buffer.concat([header, payload]);
}

function hello() {
    const url = Buffer.from("opc.tcp://127.0.0.1:4840");
    const body = Buffer.alloc(24);
    body.writeUInt32LE(0, 0);
    body.writeUInt32LE(65536, 4);
    body.writeUInt32LE(65536, 8);
    body.writeUInt32LE(0, 12);
    body.writeUInt32LE(0, 16);
    body.writeInt32LE(url.length, 20);
    return chunk("HELF", Buffer.concat([body, url]));
}

// Sends bytes, optionally ends the sending side, and collects what comes
// back until the server closes the connection.
function exchange(port, bytes, { end = false } = {}) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, "127.0.0.1");
        const received = [];
        const timer = setTimeout(() => {
            socket.destroy();
            reject(new Error("the server kept the connection open"));
        }, 5000);
        socket.on("data", (data) => received.push(data));
        socket.on("error", () => {}); // a reset after the last bytes counts as closed
        socket.on("close", () => {
            clearTimeout(timer);
            resolve(Buffer.concat(received));
        });
        socket.on("connect", () => {
            socket.write(bytes);
            if (end)
                socket.end();
        });
    });
}

function errorStatus(reply) {
    assert.ok(reply.length >= 12, "an Error message");
    assert.equal(reply.subarray(0, 4).toString("latin1"), "ERRF");
    return reply.readUInt32LE(8);
}

describe("raw socket", { timeout: 30000 }, () => {
    let server;

    before(async () => {
        server = await startServer();
    });

    after(async () => {
        await server?.stop();
    });

    test("garbage is answered with an Error message and a close", { timeout }, async () => {
        const reply = await exchange(server.port, Buffer.from("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
        assert.equal(errorStatus(reply), 0x807e0000); // BadTcpMessageTypeInvalid
    });

    test("an oversized chunk is refused before it arrives", { timeout }, async () => {
        const reply = await exchange(server.port, chunk("HELF", Buffer.alloc(16), 64 * 1024 * 1024));
        assert.equal(errorStatus(reply), 0x80800000); // BadTcpMessageTooLarge
    });

    test("a message without a secure channel is refused", { timeout }, async () => {
        const message = chunk("MSGF", Buffer.alloc(64, 0x01));
        const reply = await exchange(server.port, Buffer.concat([hello(), message]));
        assert.equal(reply.subarray(0, 4).toString("latin1"), "ACKF");
        assert.equal(errorStatus(reply.subarray(reply.readUInt32LE(4))), 0x807f0000); // BadTcpSecureChannelUnknown
    });

    test("a flood of bytes ends in a closed connection", { timeout }, async () => {
        // The Error message may be lost to the reset that unread bytes cause; the close is not.
        await exchange(server.port, Buffer.concat([hello(), Buffer.alloc(4 * 1024 * 1024, 0x41)]));
    });

    test("a truncated message leaves nothing behind when the peer goes", { timeout }, async () => {
        const truncated = hello().subarray(0, 20);
        const reply = await exchange(server.port, truncated, { end: true });
        assert.equal(reply.length, 0);
    });

    test("connections that serve no client give way to a new one", { timeout }, async () => {
        // As many as the server has channels (one more than its 100 sessions),
        // each stuck halfway through its Hello.
        const stalled = [];
        for (let i = 0; i < 101; ++i) {
            const socket = net.connect(server.port, "127.0.0.1");
            socket.received = [];
            socket.on("data", (data) => socket.received.push(data));
            socket.ended = new Promise((resolve) => socket.on("close", resolve));
            socket.on("error", () => {});
            await new Promise((resolve) => socket.on("connect", resolve));
            socket.write(hello().subarray(0, 10));
            stalled.push(socket);
        }
        const reply = await exchange(server.port, Buffer.concat([hello(), chunk("CLOF", Buffer.alloc(16))]));
        assert.equal(reply.subarray(0, 4).toString("latin1"), "ACKF");
        // The oldest stalled one made room, and was told so before the close.
        await stalled[0].ended;
        assert.equal(errorStatus(Buffer.concat(stalled[0].received)), opcua.StatusCodes.BadTcpNotEnoughResources.value);
        // A real client, which needs two connections, gets its session all the same.
        const client = createClient();
        try {
            await client.connect(server.endpointUrl);
            const session = await client.createSession();
            const counter = await session.read({ nodeId: "ns=1;s=Счетчик", attributeId: opcua.AttributeIds.Value });
            assert.equal(counter.value.value, 7);
            await session.close();
        } finally {
            await client.disconnect();
            client.removeTemporaryFolder();
        }
        for (const socket of stalled)
            socket.destroy();
    });

    test("the server still serves a well-behaved client", { timeout }, async () => {
        const socket = net.connect(server.port, "127.0.0.1");
        const reply = await new Promise((resolve, reject) => {
            socket.once("data", resolve);
            socket.once("error", reject);
            socket.on("connect", () => socket.write(hello()));
        });
        socket.destroy();
        assert.equal(reply.subarray(0, 4).toString("latin1"), "ACKF");
    });
});
