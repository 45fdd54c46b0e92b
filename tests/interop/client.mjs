// A node-opcua client that never waits long and never writes into a home folder.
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
