// Our OPC UA server beside node-opcua's, driven by the same node-opcua client
// workload: sequential single-value reads, and reads of 1 000 values per
// request from four sessions at once. Each server's CPU time comes from
// /proc; latency is per request. With --secured every channel is
// Basic256Sha256 SignAndEncrypt.
//   node bench/opcua/opcua-bench.mjs <bench_opcua_server binary> [--secured]
import { opcua } from "../../tests/interop/client.mjs";
import { cpuSeconds, itemCount, itemId, modeName, newClient, percentile, residentMiB, runSideBySide } from "./side-by-side.mjs";

const singleReads = Number(process.env.SINGLE_READS ?? 5000);
const bulkSessions = 4;
const bulkRequestsPerSession = Number(process.env.BULK_REQUESTS ?? 100);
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
    const client = newClient();
    await client.connect(endpointUrl);
    const session = await client.createSession();
    return { client, session };
}

async function runWorkload(server) {
    const pid = server.process.pid;
    const idle = { total: residentMiB(pid), own: residentMiB(pid, "RssAnon") };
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

    const loaded = { total: residentMiB(pid, "VmHWM"), own: residentMiB(pid, "RssAnon") };
    for (const { client, session } of sessions) {
        await session.close();
        await client.disconnect();
        client.removeTemporaryFolder();
    }
    return { single, bulk, memory: { idle, loaded } };
}

const results = await runSideBySide("opcua-bench.mjs", [], runWorkload);

const format = (n) => n.toFixed(n < 10 ? 3 : 1);
console.log(`\n${modeName}: ${singleReads} sequential single reads; ${bulkSessions} sessions x ${bulkRequestsPerSession} reads of ${itemCount} values`);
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
console.log("server       resident MiB idle / peak under load   of which the process's own (not shared libraries)");
for (const { name, memory } of results)
    console.log(`${name.padEnd(12)} ${memory.idle.total.toFixed(1).padStart(8)} / ${memory.loaded.total.toFixed(1).padEnd(23)} ${memory.idle.own.toFixed(1)} / ${memory.loaded.own.toFixed(1)}`);
process.exit(0);
