// Our OPC UA server beside node-opcua's, with the same node-opcua client:
// 1 000 monitored items whose values change every 50 ms (20 000 changes a
// second), all in one subscription. Every item counts up by one at each
// change, so a value that skips counts tells the changes that were lost.
// Measured over a window after a warm-up: notifications delivered per
// second, changes lost, and the server's CPU time per 100 000 notifications
// (from /proc).
//   node bench/opcua/subscription-bench.mjs <bench_opcua_server binary>
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startListening } from "../../tests/interop/server.mjs";
import { createClient, opcua } from "../../tests/interop/client.mjs";

const itemCount = 1000;
const changePeriodMs = 50;
const publishingIntervalMs = Number(process.env.PUBLISHING_INTERVAL ?? 100);
const warmUpSeconds = Number(process.env.WARM_UP_SECONDS ?? 3);
const windowSeconds = Number(process.env.WINDOW_SECONDS ?? 20);
const here = path.dirname(fileURLToPath(import.meta.url));
const ticksPerSecond = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond; // utime + stime
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const itemId = (i) => `ns=1;s=Bench.${String(i).padStart(4, "0")}`;

async function runWorkload(server) {
    const client = createClient();
    await client.connect(server.endpointUrl);
    const session = await client.createSession();
    const subscription = await session.createSubscription2({
        requestedPublishingInterval: publishingIntervalMs,
        requestedLifetimeCount: 600,
        requestedMaxKeepAliveCount: 20,
        maxNotificationsPerPublish: 0,
        publishingEnabled: true,
        priority: 1,
    });
    // Per item: the last value seen; counted only inside the window.
    const last = new Array(itemCount).fill(undefined);
    let counting = false;
    let delivered = 0;
    let lost = 0;
    const group = await subscription.monitorItems(
        Array.from({ length: itemCount }, (_, i) => ({ nodeId: itemId(i), attributeId: opcua.AttributeIds.Value })),
        { samplingInterval: 0, queueSize: 10, discardOldest: true },
        opcua.TimestampsToReturn.Both);
    group.on("changed", (_item, dataValue, index) => {
        const value = dataValue.value.value;
        if (counting) {
            ++delivered;
            if (last[index] !== undefined)
                lost += (value - last[index] - 1 + 0x10000) & 0xffff;
        }
        last[index] = value;
    });

    await sleep(warmUpSeconds * 1000);
    const cpuBefore = cpuSeconds(server.process.pid);
    const start = process.hrtime.bigint();
    counting = true;
    await sleep(windowSeconds * 1000);
    counting = false;
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const cpu = cpuSeconds(server.process.pid) - cpuBefore;

    await subscription.terminate();
    await session.close();
    await client.disconnect();
    client.removeTemporaryFolder();
    return {
        perSecond: delivered / seconds,
        lost,
        cpuPer100k: (cpu / delivered) * 1e5,
        cpuShare: cpu / seconds,
    };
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
    console.error("usage: node subscription-bench.mjs <bench_opcua_server binary>");
    process.exit(2);
}
// node-opcua's server keeps its certificates here; it is killed, so the folder is removed for it.
const pki = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-pki-"));
let results;
try {
    results = [
        await benchmark("taskvane", () =>
            startListening(ours, (port) => [String(port), String(itemCount), String(changePeriodMs)])),
        await benchmark("node-opcua", () =>
            startListening(process.execPath, (port) => [path.join(here, "node-opcua-server.mjs"), String(port),
                                                        String(itemCount), pki, String(changePeriodMs)])),
    ];
} finally {
    fs.rmSync(pki, { recursive: true, force: true });
}

const expected = (itemCount * 1000) / changePeriodMs;
console.log(`\n${itemCount} items changing every ${changePeriodMs} ms (${expected} changes/s), ` +
            `publishing every ${publishingIntervalMs} ms, ${windowSeconds} s measured`);
console.log("server       notifications/s   lost   server CPU s / 1e5 notifications   server CPU %");
for (const r of results) {
    console.log(`${r.name.padEnd(12)} ${r.perSecond.toFixed(0).padStart(15)} ${String(r.lost).padStart(6)} ` +
                `${r.cpuPer100k.toFixed(3).padStart(34)} ${(r.cpuShare * 100).toFixed(1).padStart(13)}`);
}
const ratio = results[0].cpuPer100k / results[1].cpuPer100k;
console.log(`our CPU per notification is ${(ratio * 100).toFixed(1)} % of node-opcua's`);
process.exit(0);
