// A node-opcua client that never waits long and never writes into a home folder.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
export const opcua = require("node-opcua-client");
// The client package's own certificate store, pointed at a temporary folder.
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");

// options: OPCUAClient options that replace the defaults (security mode and policy);
// pki: a certificate store to use instead of a temporary one (it stays).
export function createClient(options = {}, pki = undefined) {
    const rootFolder = pki ?? fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-pki-"));
    const clientCertificateManager = new OPCUACertificateManager({
        rootFolder,
        automaticallyAcceptUnknownCertificate: true,
    });
    const client = opcua.OPCUAClient.create({
        applicationName: "TaskvaneInterop",
        securityMode: opcua.MessageSecurityMode.None,
        securityPolicy: opcua.SecurityPolicy.None,
        connectionStrategy: { maxRetry: 1, initialDelay: 100, maxDelay: 200 },
        clientCertificateManager,
        keepSessionAlive: false,
        requestedSessionTimeout: 20000,
        ...options,
    });
    client.removeTemporaryFolder = () => {
        if (!pki)
            fs.rmSync(rootFolder, { recursive: true, force: true });
    };
    return client;
}

// A client of its own with one session on the endpoint.
export async function connectSession(endpointUrl) {
    const client = createClient();
    try {
        await client.connect(endpointUrl);
        return { client, session: await client.createSession() };
    } catch (error) {
        client.removeTemporaryFolder();
        throw error;
    }
}

// Ends what connectSession made, whatever of it there is.
export async function disconnectSession({ client, session } = {}) {
    await session?.close().catch(() => {});
    await client?.disconnect().catch(() => {});
    client?.removeTemporaryFolder();
}

// Resolves once condition() holds, looking every few milliseconds.
export function until(condition, what, timeoutMs = 5000) {
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no ${what} within ${timeoutMs} ms`)), timeoutMs);
        const check = () => {
            if (condition()) {
                clearTimeout(timer);
                resolve();
            } else {
                setTimeout(check, 5);
            }
        };
        check();
    });
}

// One request on the client's channel, without a session; a ServiceFault rejects.
export function transact(client, request) {
    return new Promise((resolve, reject) =>
        client.performMessageTransaction(request, (error, response) => (error ? reject(error) : resolve(response))));
}

// What a None channel that serves discovery only must refuse: a session and a read.
export async function assertDiscoveryOnly(client) {
    const { AttributeIds, CreateSessionRequest, ReadRequest, resolveNodeId } = opcua;
    await assert.rejects(transact(client, new CreateSessionRequest({ requestedSessionTimeout: 10000 })),
                         /BadSecurityPolicyRejected/);
    await assert.rejects(transact(client, new ReadRequest({
        nodesToRead: [{ nodeId: resolveNodeId("i=2259"), attributeId: AttributeIds.Value }],
    })), /BadSecurityPolicyRejected/);
}
