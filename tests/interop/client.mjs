// A node-opcua client that never waits long and never writes into a home folder.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
export const opcua = require("node-opcua-client");
// The client package's own certificate store, pointed at a temporary folder.
const { OPCUACertificateManager } = require("node-opcua-certificate-manager");

export function createClient() {
    const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-pki-"));
    const clientCertificateManager = new OPCUACertificateManager({
        rootFolder: pki,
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
    });
    client.removeTemporaryFolder = () => fs.rmSync(pki, { recursive: true, force: true });
    return client;
}
