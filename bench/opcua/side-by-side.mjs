// What the OPC UA benchmarks share: our server and node-opcua's, one after
// the other, under the same workload, and the measures they take.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startListening } from "../../tests/interop/server.mjs";
import { createClient, opcua } from "../../tests/interop/client.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

export const itemCount = 1000;
export const itemId = (i) => `ns=1;s=Bench.${String(i).padStart(4, "0")}`;

// "--secured" after the server binary: every channel of both servers is
// Basic256Sha256 SignAndEncrypt, with certificates trusted before the clock runs.
export const secured = process.argv[3] === "--secured";
export const modeName = secured ? "Basic256Sha256 SignAndEncrypt" : "None";
const clientPki = secured ? fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-client-pki-")) : undefined;

// A client in the benchmark's mode; all secured clients share one certificate.
export function newClient() {
    if (!secured)
        return createClient();
    return createClient({
        securityMode: opcua.MessageSecurityMode.SignAndEncrypt,
        securityPolicy: opcua.SecurityPolicy.Basic256Sha256,
        endpointMustExist: false,
    }, clientPki);
}

// Our server refuses an unknown client certificate and keeps it in
// rejected/; the administrator's trust is a move to trusted/.
async function trustClientOnOurServer(server, serverPki) {
    const client = newClient();
    await client.connect(server.endpointUrl).catch(() => {});
    await client.disconnect().catch(() => {});
    const rejected = path.join(serverPki, "rejected", "certs");
    const trusted = path.join(serverPki, "trusted", "certs");
    fs.mkdirSync(trusted, { recursive: true });
    for (const file of fs.existsSync(rejected) ? fs.readdirSync(rejected) : [])
        fs.renameSync(path.join(rejected, file), path.join(trusted, file));
}

// CPU time of every thread of the process, from the scheduler's own account
// in nanoseconds (the 10 ms ticks of /proc/<pid>/stat are too coarse for a
// few thousand requests).
export function cpuSeconds(pid) {
    let nanoseconds = 0;
    for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
        try {
            nanoseconds += Number(fs.readFileSync(`/proc/${pid}/task/${thread}/schedstat`, "utf8").split(" ")[0]);
        } catch {
            // the thread ended meanwhile
        }
    }
    return nanoseconds / 1e9;
}

// Resident memory in MiB: now ("VmRSS") or at its peak so far ("VmHWM"),
// and the part of it that is the process's own, not pages of shared
// libraries ("RssAnon").
export function residentMiB(pid, field = "VmRSS") {
    const line = fs.readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith(`${field}:`));
    return Number(line.split(/\s+/)[1]) / 1024;
}

export function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

async function benchmark(name, start, runWorkload) {
    const server = await start();
    try {
        return { name, ...(await runWorkload(server)) };
    } finally {
        await server.stop();
    }
}

// Runs the workload against the server binary named on the command line, then
// against node-opcua's; extraArguments follow the port and the item count on
// both servers' command lines. The results, ours first.
export async function runSideBySide(scriptName, extraArguments, runWorkload) {
    const ours = process.argv[2];
    if (!ours) {
        console.error(`usage: node ${scriptName} <bench_opcua_server binary> [--secured]`);
        process.exit(2);
    }
    // node-opcua's server keeps its certificates here, ours in its own; both
    // are killed, so the folders are removed for them.
    const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-pki-"));
    const ourPki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-server-pki-"));
    const ourEnvironment = secured ? { ...process.env, OPCUA_TEST_PKI: ourPki } : process.env;
    try {
        return [
            await benchmark("taskvane", async () => {
                const server = await startListening(ours, (port) => [String(port), String(itemCount), ...extraArguments],
                                                    ourEnvironment);
                if (secured)
                    await trustClientOnOurServer(server, ourPki);
                return server;
            }, runWorkload),
            await benchmark("node-opcua", () =>
                startListening(process.execPath, (port) => [path.join(here, "node-opcua-server.mjs"), String(port),
                                                            String(itemCount), pki, String(secured),
                                                            ...extraArguments]),
                runWorkload),
        ];
    } finally {
        for (const folder of [pki, ourPki, clientPki].filter(Boolean))
            fs.rmSync(folder, { recursive: true, force: true });
    }
}
