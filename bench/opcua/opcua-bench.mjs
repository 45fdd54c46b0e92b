// Our OPC UA server beside node-opcua's, driven by the same node-opcua client
// workload: sequential single-value reads, and reads of 1 000 values per
// request from four sessions at once. Each server's CPU time comes from
// /proc; latency is per request.
//   node bench/opcua/opcua-bench.mjs <bench_opcua_server binary>
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startListening } from "../../tests/interop/server.mjs";
import { createClient, opcua } from "../../tests/interop/client.mjs";

const itemCount = 1000;
const singleReads = Number(process.env.SINGLE_READS ?? 5000);
const bulkSessions = 4;
const bulkRequestsPerSession = Number(process.env.BULK_REQUESTS ?? 100);
const here = path.dirname(fileURLToPath(import.meta.url));
const ticksPerSecond = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond; // utime + stime
}

function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

const itemId = (i) => `ns=1;s=Bench.${String(i).padStart(4, "0")}`;

async function measure(pid, requests, valuesPerRequest, work) {
    const latencies = [];
    const cpuBefore = cpuSeconds(pid);
    await work(async (call) => {
        const start = process.hrtime.bigint();
        await call();
        latencies.push(Number(process.hrtime.bigint() - start) / 1e6);
    });
    const cpu = cpuSeconds(pid) - cpuBefore;
    latencies.sort((a, b) => a - b);
    return {
        cpuPerMillionValues: (cpu / (requests * valuesPerRequest)) * 1e6,
        p50: percentile(latencies, 0.5),
        p99: percentile(latencies, 0.99),
    };
}

async function connect(endpointUrl) {
    const client = createClient();
    await client.connect(endpointUrl);
    const session = await client.createSession();
    return { client, session };
}

async function runWorkload(server) {
    const sessions = [];
    for (let i = 0; i < bulkSessions; ++i)
        sessions.push(await connect(server.endpointUrl));
    const first = sessions[0].session;
    // Warm-up: both servers answer once before the clock runs.
    await first.read({ nodeId: itemId(0), attributeId: opcua.AttributeIds.Value });

    const single = await measure(server.process.pid, singleReads, 1, async (timed) => {
        for (let i = 0; i < singleReads; ++i) {
            await timed(async () => {
                const value = await first.read({ nodeId: itemId(i % itemCount), attributeId: opcua.AttributeIds.Value });
                if (value.value.value !== i % itemCount)
                    throw new Error(`wrong value ${value.value.value}`);
            });
        }
    });

    const all = Array.from({ length: itemCount }, (_, i) => ({ nodeId: itemId(i), attributeId: opcua.AttributeIds.Value }));
    const bulk = await measure(server.process.pid, bulkSessions * bulkRequestsPerSession, itemCount, async (timed) => {
        await Promise.all(sessions.map(async ({ session }) => {
            for (let r = 0; r < bulkRequestsPerSession; ++r) {
                await timed(async () => {
                    const values = await session.read(all);
                    if (values.length !== itemCount || values[itemCount - 1].value.value !== itemCount - 1)
                        throw new Error("wrong bulk answer");
                });
            }
        }));
    });

    for (const { client, session } of sessions) {
        await session.close();
        await client.disconnect();
        client.removeTemporaryFolder();
    }
    return { single, bulk };
}

async function benchmark(name, start) {
    const server = await start();
    try {
        return { name, ...(await runWorkload(server)) };
    } finally {
        await server.stop();
    }
}

const ours = process.argv[2];
if (!ours) {
    console.error("usage: node opcua-bench.mjs <bench_opcua_server binary>");
    process.exit(2);
}
// node-opcua's server keeps its certificates here; it is killed, so the folder is removed for it.
const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-pki-"));
let results;
try {
    results = [
        await benchmark("taskvane", () => startListening(ours, (port) => [String(port), String(itemCount)])),
        await benchmark("node-opcua", () =>
            startListening(process.execPath, (port) => [path.join(here, "node-opcua-server.mjs"), String(port), String(itemCount), pki])),
    ];
} finally {
    fs.rmSync(pki, { recursive: true, force: true });
}

const format = (n) => n.toFixed(n < 10 ? 3 : 1);
console.log(`\n${singleReads} sequential single reads; ${bulkSessions} sessions x ${bulkRequestsPerSession} reads of ${itemCount} values`);
console.log("server       workload   CPU s / 1e6 values   p50 ms   p99 ms");
for (const result of results) {
    for (const workload of ["single", "bulk"]) {
        const r = result[workload];
        console.log(`${result.name.padEnd(12)} ${workload.padEnd(10)} ${format(r.cpuPerMillionValues).padStart(19)} ${format(r.p50).padStart(8)} ${format(r.p99).padStart(8)}`);
    }
}
for (const workload of ["single", "bulk"]) {
    const ratio = results[0][workload].cpuPerMillionValues / results[1][workload].cpuPerMillionValues;
    console.log(`${workload}: our CPU per value is ${(ratio * 100).toFixed(1)} % of node-opcua's`);
}
process.exit(0);
