// node-opcua's client over every security policy and mode: an unknown client
// certificate is refused and kept in rejected/; once trusted, the client
// connects, reads, writes and subscribes; tokens are renewed under
// encryption; a chunk changed on the way closes the channel; users log in
// with encrypted passwords and their role decides what they may write and
// what the items' UserAccessLevel shows them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { startServer } from "./server.mjs";
import { assertDiscoveryOnly, createClient, opcua } from "./client.mjs";

const { AttributeIds, DataType, MessageSecurityMode, SecurityPolicy, StatusCodes } = opcua;
const timeout = 30000;

// A user in the test server's settings store, its digest made here as the admin tool makes it.
function addUser(pki, name, password, role) {
    const salt = crypto.randomBytes(16);
    const digest = crypto.pbkdf2Sync(password, salt, 1000, 32, "sha256");
    const folder = path.join(pki, "settings", "Software", "Taskvane", "OpcUa", "Users", name);
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, "values.ini"),
                     `"Password"="pbkdf2-sha256$1000$${salt.toString("base64")}$${digest.toString("base64")}"\n` +
                     `"Role"="${role}"\n`);
}

function certificates(pki, list) {
    const folder = path.join(pki, list, "certs");
    return fs.existsSync(folder) ? fs.readdirSync(folder) : [];
}

// A proxy between a client and the server that can change one byte of the
// next MSG chunk the client sends; it tells when the server ended the connection.
async function startProxy(port) {
    const proxy = { tamper: false, serverClosed: null, received: [] };
    const server = net.createServer((client) => {
        const upstream = net.connect(port, "127.0.0.1");
        proxy.serverClosed = new Promise((resolve) => upstream.on("close", resolve));
        upstream.on("error", () => {});
        client.on("error", () => {});
        upstream.on("data", (data) => {
            proxy.received.push(data);
            client.write(data);
        });
        upstream.on("close", () => client.destroy());
        client.on("close", () => upstream.destroy());
        client.on("data", (data) => {
            if (proxy.tamper && data.subarray(0, 3).toString("latin1") === "MSG") {
                proxy.tamper = false;
                data = Buffer.from(data);
                data[data.length - 40] ^= 0x01;
            }
            upstream.write(data);
        });
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    proxy.port = server.address().port;
    proxy.close = () => new Promise((resolve) => server.close(resolve));
    return proxy;
}

describe("secured channels with node-opcua's client", { timeout: 240000 }, () => {
    const serverPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-server-pki-"));
    const clientPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-client-pki-"));
    let server;

    const secured = (securityPolicy, securityMode, extra = {}) =>
        createClient({ securityPolicy, securityMode, endpointMustExist: false, ...extra }, clientPki);

    before(async () => {
        server = await startServer(0, serverPki);
    });

    after(async () => {
        await server?.stop();
        fs.rmSync(serverPki, { recursive: true, force: true });
        fs.rmSync(clientPki, { recursive: true, force: true });
    });

    test("offers every policy in both modes with its certificate", { timeout }, async () => {
        const client = createClient({}, clientPki);
        await client.connect(server.endpointUrl);
        const endpoints = await client.getEndpoints();
        await client.disconnect();
        const offered = endpoints.map((e) => `${e.securityPolicyUri.split("#")[1]} ${MessageSecurityMode[e.securityMode]}`);
        for (const policy of ["Basic256Sha256", "Aes128_Sha256_RsaOaep", "Aes256_Sha256_RsaPss"])
            for (const mode of ["Sign", "SignAndEncrypt"])
                assert.ok(offered.includes(`${policy} ${mode}`), offered.join(", "));
        const certificate = fs.readFileSync(path.join(serverPki, "own", "certs", "taskvane.der"));
        for (const endpoint of endpoints)
            assert.deepEqual(Buffer.from(endpoint.serverCertificate), certificate);
    });

    test("an unknown client certificate is refused, kept in rejected/, then trusted", { timeout }, async () => {
        const client = secured(SecurityPolicy.Basic256Sha256, MessageSecurityMode.SignAndEncrypt);
        await assert.rejects(client.connect(server.endpointUrl));
        await client.disconnect().catch(() => {});
        const rejected = certificates(serverPki, "rejected");
        assert.equal(rejected.length, 1);
        fs.mkdirSync(path.join(serverPki, "trusted", "certs"), { recursive: true });
        fs.renameSync(path.join(serverPki, "rejected", "certs", rejected[0]),
                      path.join(serverPki, "trusted", "certs", rejected[0]));
    });

    for (const policy of ["Basic256Sha256", "Aes128_Sha256_RsaOaep", "Aes256_Sha256_RsaPss"]) {
        for (const mode of ["Sign", "SignAndEncrypt"]) {
            test(`${policy} ${mode}: connects, reads, writes and subscribes`, { timeout }, async () => {
                const client = secured(SecurityPolicy[policy], MessageSecurityMode[mode]);
                await client.connect(server.endpointUrl);
                try {
                    const session = await client.createSession();
                    const flag = "ns=1;s=A.B.Флаг";
                    assert.equal((await session.read({ nodeId: flag, attributeId: AttributeIds.Value })).value.value, true);
                    // A large answer travels in many signed (and encrypted) chunks.
                    const many = Array.from({ length: 2000 }, () => ({ nodeId: "ns=1;s=Задача 1.Path", attributeId: AttributeIds.Value }));
                    const values = await session.read(many);
                    assert.ok(values.every((v) => v.value.value === "C:/Отчеты/отчет.fr3"));

                    const subscription = await session.createSubscription2({
                        requestedPublishingInterval: 20, requestedLifetimeCount: 1000,
                        requestedMaxKeepAliveCount: 10, publishingEnabled: true,
                    });
                    const item = await subscription.monitor({ nodeId: flag, attributeId: AttributeIds.Value },
                                                            { samplingInterval: 0, queueSize: 10 },
                                                            opcua.TimestampsToReturn.Both);
                    const seen = [];
                    const changed = new Promise((resolve) => item.on("changed", (value) => {
                        seen.push(value.value.value);
                        if (seen.includes(false))
                            resolve();
                    }));
                    const written = await session.write({ nodeId: flag, attributeId: AttributeIds.Value,
                                                          value: { value: { dataType: DataType.Boolean, value: false } } });
                    assert.equal(written, StatusCodes.Good);
                    await changed;
                    await session.write({ nodeId: flag, attributeId: AttributeIds.Value,
                                          value: { value: { dataType: DataType.Boolean, value: true } } });
                    await subscription.terminate();
                    await session.close();
                } finally {
                    await client.disconnect();
                }
            });
        }
    }

    test("users log in with encrypted passwords; a read user's write is refused", { timeout }, async () => {
        addUser(serverPki, "оператор", "пароль 1", "operate");
        addUser(serverPki, "scada", "пароль 2", "read");
        const { UserTokenType } = opcua;
        const flag = "ns=1;s=A.B.Флаг";
        const write = (session, value) => session.write({ nodeId: flag, attributeId: AttributeIds.Value,
                                                          value: { value: { dataType: DataType.Boolean, value } } });
        for (const policy of ["Basic256Sha256", "Aes256_Sha256_RsaPss"]) {
            const client = secured(SecurityPolicy[policy], MessageSecurityMode.SignAndEncrypt);
            await client.connect(server.endpointUrl);
            try {
                const operator = await client.createSession({ type: UserTokenType.UserName, userName: "оператор", password: "пароль 1" });
                assert.equal(await write(operator, true), StatusCodes.Good);
                await server.waitForEvent((event) => event.startsWith("write A.B.Флаг ") && event.endsWith(" by оператор"));
                const reader = await client.createSession({ type: UserTokenType.UserName, userName: "scada", password: "пароль 2" });
                assert.equal((await reader.read({ nodeId: flag, attributeId: AttributeIds.Value })).value.value, true);
                assert.equal(await write(reader, false), StatusCodes.BadUserAccessDenied);
                // Each sees what it may do: only the operator may write the flag; nobody the counter.
                const levels = async (session, nodeId) => (await session.read([
                    { nodeId, attributeId: AttributeIds.AccessLevel },
                    { nodeId, attributeId: AttributeIds.UserAccessLevel },
                ])).map((v) => v.value.value);
                assert.deepEqual(await levels(operator, flag), [3, 3]);
                assert.deepEqual(await levels(reader, flag), [3, 1]);
                assert.deepEqual(await levels(operator, "ns=1;s=Счетчик"), [1, 1]);
                await reader.close();
                await operator.close();
            } finally {
                await client.disconnect();
            }
        }
        // Last, as a failure makes the next logins from this address wait.
        for (const policy of ["Basic256Sha256", "Aes256_Sha256_RsaPss"]) {
            const client = secured(SecurityPolicy[policy], MessageSecurityMode.SignAndEncrypt);
            await client.connect(server.endpointUrl);
            try {
                await assert.rejects(client.createSession({ type: UserTokenType.UserName, userName: "scada", password: "wrong" }));
                await assert.rejects(client.createSession({ type: UserTokenType.UserName, userName: "nobody", password: "пароль 2" }));
            } finally {
                await client.disconnect();
            }
        }
        await server.waitForEvent((event) => event.startsWith("refused login scada from 127.0.0.1 denied"));
        // No endpoint takes a password over None, where it would travel in the clear.
        const plain = createClient({ endpointMustExist: false }, clientPki);
        await plain.connect(server.endpointUrl);
        try {
            await assert.rejects(plain.createSession({ type: UserTokenType.UserName, userName: "оператор", password: "пароль 1" }));
        } finally {
            await plain.disconnect();
        }
    });

    test("tokens are renewed under encryption and the session goes on", { timeout: 60000 }, async () => {
        // The server grants no less than 10 s; the client renews at three quarters.
        const client = secured(SecurityPolicy.Basic256Sha256, MessageSecurityMode.SignAndEncrypt,
                               { defaultSecureTokenLifetime: 10000 });
        let renewals = 0;
        client.on("security_token_renewed", () => ++renewals);
        await client.connect(server.endpointUrl);
        try {
            const session = await client.createSession();
            const deadline = Date.now() + 40000;
            while (renewals < 2 && Date.now() < deadline) {
                const value = await session.read({ nodeId: "ns=1;s=Счетчик", attributeId: AttributeIds.Value });
                assert.equal(value.value.value, 7);
                await new Promise((resolve) => setTimeout(resolve, 250));
            }
            assert.ok(renewals >= 2, `renewed ${renewals} times`);
            assert.equal((await session.read({ nodeId: "ns=1;s=Счетчик", attributeId: AttributeIds.Value })).value.value, 7);
            await session.close();
        } finally {
            await client.disconnect();
        }
    });

    test("a chunk changed on the way closes the channel", { timeout }, async () => {
        const proxy = await startProxy(server.port);
        const client = secured(SecurityPolicy.Aes256_Sha256_RsaPss, MessageSecurityMode.SignAndEncrypt);
        try {
            await client.connect(`opc.tcp://127.0.0.1:${proxy.port}`);
            const session = await client.createSession();
            proxy.received.length = 0;
            proxy.tamper = true;
            session.read({ nodeId: "ns=1;s=Счетчик", attributeId: AttributeIds.Value }).catch(() => {});
            await proxy.serverClosed;
            const reply = Buffer.concat(proxy.received);
            const error = reply.indexOf("ERRF");
            assert.ok(error >= 0, "an Error message before the close");
            assert.equal(reply.readUInt32LE(error + 8), 0x80130000); // BadSecurityChecksFailed
        } finally {
            await client.disconnect().catch(() => {});
            await proxy.close();
        }
    });
});

// Generic clients ask for the endpoints over None before anything else.
describe("a server without unencrypted access", { timeout: 120000 }, () => {
    const serverPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-secure-server-pki-"));
    const clientPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-secure-client-pki-"));
    let server;

    before(async () => {
        server = await startServer(0, serverPki, { secure: true });
    });

    after(async () => {
        await server?.stop();
        fs.rmSync(serverPki, { recursive: true, force: true });
        fs.rmSync(clientPki, { recursive: true, force: true });
    });

    test("a None channel finds the secured endpoints and nothing else", { timeout }, async () => {
        const plain = createClient({ endpointMustExist: false }, clientPki);
        await plain.connect(server.endpointUrl);
        try {
            const endpoints = await plain.getEndpoints();
            const offered = endpoints.map((e) => `${e.securityPolicyUri.split("#")[1]} ${MessageSecurityMode[e.securityMode]}`);
            assert.equal(endpoints.length, 3, offered.join(", "));
            assert.ok(endpoints.every((e) => e.securityMode === MessageSecurityMode.SignAndEncrypt), offered.join(", "));
            const servers = await plain.findServers();
            assert.equal(servers.length, 1);
            await assertDiscoveryOnly(plain);
        } finally {
            await plain.disconnect();
        }
    });

    test("a secured client connects through it: refused until trusted, then served", { timeout }, async () => {
        const secured = () => createClient({ securityPolicy: SecurityPolicy.Basic256Sha256,
                                             securityMode: MessageSecurityMode.SignAndEncrypt,
                                             endpointMustExist: false }, clientPki);
        const refused = secured();
        await assert.rejects(refused.connect(server.endpointUrl));
        await refused.disconnect().catch(() => {});
        const rejected = certificates(serverPki, "rejected");
        assert.equal(rejected.length, 1);
        await server.waitForEvent((event) => event.startsWith("refused certificate ") && event.endsWith(" BadCertificateUntrusted"));
        fs.mkdirSync(path.join(serverPki, "trusted", "certs"), { recursive: true });
        fs.renameSync(path.join(serverPki, "rejected", "certs", rejected[0]),
                      path.join(serverPki, "trusted", "certs", rejected[0]));

        addUser(serverPki, "operator", "the password", "operate");
        const client = secured();
        await client.connect(server.endpointUrl);
        try {
            const { UserTokenType } = opcua;
            // Anonymous logins are not offered.
            await assert.rejects(client.createSession());
            const session = await client.createSession({ type: UserTokenType.UserName, userName: "operator", password: "the password" });
            const counter = await session.read({ nodeId: "ns=1;s=Счетчик", attributeId: AttributeIds.Value });
            assert.equal(counter.value.value, 7);
            await session.close();
        } finally {
            await client.disconnect();
        }
    });
});
