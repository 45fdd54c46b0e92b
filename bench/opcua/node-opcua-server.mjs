// node-opcua's server with the same 1 000 UInt16 variables as ours:
//   node node-opcua-server.mjs <port> <items>
// Prints "listening <port>" once it accepts connections.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../tests/interop/package.json", import.meta.url));
const opcua = require("node-opcua");

const port = Number(process.argv[2]);
const itemCount = Number(process.argv[3] ?? 1000);
const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-pki-"));
process.on("exit", () => fs.rmSync(pki, { recursive: true, force: true }));

const server = new opcua.OPCUAServer({
    port,
    hostname: "127.0.0.1",
    securityModes: [opcua.MessageSecurityMode.None],
    securityPolicies: [opcua.SecurityPolicy.None],
    allowAnonymous: true,
    serverCertificateManager: new opcua.OPCUACertificateManager({ rootFolder: path.join(pki, "server") }),
    userCertificateManager: new opcua.OPCUACertificateManager({ rootFolder: path.join(pki, "user") }),
    nodeset_filename: [opcua.nodesets.standard],
    serverCapabilities: { maxNodesPerRead: 10000 },
});
await server.initialize();
const addressSpace = server.engine.addressSpace;
const namespace = addressSpace.getOwnNamespace();
const folder = namespace.addFolder(addressSpace.rootFolder.objects, { browseName: "Bench" });
for (let i = 0; i < itemCount; ++i) {
    const id = `Bench.${String(i).padStart(4, "0")}`;
    namespace.addVariable({
        organizedBy: folder,
        browseName: id,
        nodeId: `s=${id}`,
        dataType: "UInt16",
        minimumSamplingInterval: 20,
        value: { get: () => new opcua.Variant({ dataType: opcua.DataType.UInt16, value: i }) },
    });
}
await server.start();
console.log(`listening ${port}`);
