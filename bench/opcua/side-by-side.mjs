// What the OPC UA benchmarks share: our server and node-opcua's, one after
// the other, under the same workload, and the measures they take.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startListening } from "../../tests/interop/server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const ticksPerSecond = 100; // USER_HZ on Linux

export const itemCount = 1000;
export const itemId = (i) => `ns=1;s=Bench.${String(i).padStart(4, "0")}`;

export function cpuSeconds(pid) {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond; // utime + stime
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
        console.error(`usage: node ${scriptName} <bench_opcua_server binary>`);
        process.exit(2);
    }
    // node-opcua's server keeps its certificates here; it is killed, so the folder is removed for it.
    const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-pki-"));
    try {
        return [
            await benchmark("taskvane", () =>
                startListening(ours, (port) => [String(port), String(itemCount), ...extraArguments]),
                runWorkload),
            await benchmark("node-opcua", () =>
                startListening(process.execPath, (port) => [path.join(here, "node-opcua-server.mjs"), String(port),
                                                            String(itemCount), pki, ...extraArguments]),
                runWorkload),
        ];
    } finally {
        fs.rmSync(pki, { recursive: true, force: true });
    }
}
