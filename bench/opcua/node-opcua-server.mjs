// node-opcua's server with the same 1 000 UInt16 variables as ours:
//   node node-opcua-server.mjs <port> <items> <certificate folder> <secured: true|false> [<ms between changes>]
// Secured, it offers Basic256Sha256 SignAndEncrypt alone and trusts every
// client certificate; else None alone.
// With a change period, every variable counts up by one at each change, set
// from its source as a device would; without, the values stay at their index.
// Prints "listening <port>" once it accepts connections.
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(new URL("../../tests/interop/package.json", import.meta.url));
const opcua = require("node-opcua");

const port = Number(process.argv[2]);
const itemCount = Number(process.argv[3]);
const pki = process.argv[4];
const secured = process.argv[5] === "true";
const changePeriodMs = Number(process.argv[6] ?? 0);

const server = new opcua.OPCUAServer({
    port,
    hostname: "127.0.0.1",
    securityModes: [secured ? opcua.MessageSecurityMode.SignAndEncrypt : opcua.MessageSecurityMode.None],
    securityPolicies: [secured ? opcua.SecurityPolicy.Basic256Sha256 : opcua.SecurityPolicy.None],
    allowAnonymous: true,
    serverCertificateManager: new opcua.OPCUACertificateManager({
        rootFolder: path.join(pki, "server"),
        automaticallyAcceptUnknownCertificate: true,
    }),
    userCertificateManager: new opcua.OPCUACertificateManager({ rootFolder: path.join(pki, "user") }),
    nodeset_filename: [opcua.nodesets.standard],
    serverCapabilities: { maxNodesPerRead: 10000 },
});
await server.initialize();
const addressSpace = server.engine.addressSpace;
const namespace = addressSpace.getOwnNamespace();
const folder = namespace.addFolder(addressSpace.rootFolder.objects, { browseName: "Bench" });
const uint16 = (value) => new opcua.Variant({ dataType: opcua.DataType.UInt16, value });
const variables = [];
for (let i = 0; i < itemCount; ++i) {
    const id = `Bench.${String(i).padStart(4, "0")}`;
    variables.push(namespace.addVariable({
        organizedBy: folder,
        browseName: id,
        nodeId: `s=${id}`,
        dataType: "UInt16",
        minimumSamplingInterval: 20,
        value: changePeriodMs > 0 ? uint16(i) : { get: () => uint16(i) },
    }));
}
if (changePeriodMs > 0) {
    const counts = variables.map((_, i) => i);
    setInterval(() => {
        variables.forEach((variable, i) => {
            counts[i] = (counts[i] + 1) & 0xffff;
            variable.setValueFromSource(uint16(counts[i]));
        });
    }, changePeriodMs);
}
await server.start();
console.log(`listening ${port}`);
