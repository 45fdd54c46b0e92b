// README's first connection, step by step, against the real Taskvane as
// installed (no unencrypted or anonymous access): the client's certificate is
// refused and kept, the admin tool trusts it, then the user logs in. A None
// channel finds the endpoints and nothing else.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startTaskvane } from "./program.mjs";
import { assertDiscoveryOnly, createClient, opcua } from "./client.mjs";

const { AttributeIds, MessageSecurityMode, SecurityPolicy, StatusCodes, UserTokenType } = opcua;
const timeout = 60000;
const password = "the password";

describe("README's first connection", { timeout: 170000 }, () => {
    const clientPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-first-client-"));
    let program;
    // As README prints it, with the tests' own certificate store and retries.
    const readmeClient = () => createClient({
        securityMode: MessageSecurityMode.SignAndEncrypt,
        securityPolicy: SecurityPolicy.Basic256Sha256,
        endpointMustExist: false,
    }, clientPki);

    before(async () => {
        program = await startTaskvane([{ name: "Задача 1", path: "/srv/reports/first.fr3" }], { secure: true });
    });

    after(async () => {
        await program?.stop();
        fs.rmSync(clientPki, { recursive: true, force: true });
    });

    test("a None channel gets the secured endpoints, but no session and no read", { timeout }, async () => {
        const plain = createClient({ endpointMustExist: false }, clientPki);
        await plain.connect(program.endpointUrl);
        try {
            const endpoints = await plain.getEndpoints();
            assert.ok(endpoints.length > 0);
            for (const endpoint of endpoints)
                assert.equal(endpoint.securityMode, MessageSecurityMode.SignAndEncrypt, endpoint.securityPolicyUri);
            await assertDiscoveryOnly(plain);
        } finally {
            await plain.disconnect();
        }
    });

    test("refused, trusted with the admin tool, then a user's session", { timeout }, async () => {
        // 1. Create a user.
        const added = program.admin(["opc", "user", "add", "operator", "operate"], `${password}\n`);
        assert.match(added, /from the next login/);

        // 2. Connect once: the certificate is refused and kept.
        const first = readmeClient();
        await assert.rejects(first.connect(program.endpointUrl));
        await first.disconnect().catch(() => {});
        const rejectedFolder = path.join(program.programFolder, "pki", "rejected", "certs");
        assert.equal(fs.readdirSync(rejectedFolder).length, 1);

        // 3. Trust it by the start of its thumbprint, as "opc cert list" shows it.
        const listed = program.admin(["opc", "cert", "list"]).split("\n").filter((line) => line.startsWith("rejected\t"));
        assert.equal(listed.length, 1, listed.join("\n"));
        const thumbprint = listed[0].split("\t")[1];
        const [refusal] = await program.waitFor("Отказ в сертификате OPC клиента: ");
        assert.ok(refusal.includes(`${thumbprint} (BadCertificateUntrusted)`), refusal);
        const trusted = program.admin(["opc", "cert", "trust", thumbprint.slice(0, 8)]);
        assert.match(trusted, /from the client's next connection/);

        // 4. Connect again, and log in.
        const client = readmeClient();
        await client.connect(program.endpointUrl);
        try {
            const session = await client.createSession({ type: UserTokenType.UserName, userName: "operator", password });
            const value = await session.read({ nodeId: "ns=1;s=Задача 1.Path", attributeId: AttributeIds.Value });
            assert.equal(value.statusCode, StatusCodes.Good);
            assert.equal(value.value.value, "/srv/reports/first.fr3");
            await session.close();
            // A wrong password is refused and logged with the name and the address.
            await assert.rejects(client.createSession({ type: UserTokenType.UserName, userName: "operator", password: "wrong" }));
            const [login] = await program.waitFor("Отказ во входе OPC клиента: ");
            assert.ok(login.includes("\"operator\"") && login.includes("127.0.0.1"), login);
        } finally {
            await client.disconnect();
        }
    });
});
