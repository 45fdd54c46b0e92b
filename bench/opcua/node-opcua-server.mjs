// node-opcua's server with the same 1 000 UInt16 variables as ours:
//   node node-opcua-server.mjs <port> <items> <certificate folder>
// Prints "listening <port>" once it accepts connections.
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../tests/interop/package.json", import.meta.url));
const opcua = require("node-opcua");

const port = Number(process.argv[2]);
const itemCount = Number(process.argv[3]);
const pki = process.argv[4];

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
