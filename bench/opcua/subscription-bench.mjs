// Our OPC UA server beside node-opcua's, with the same node-opcua client:
// 1 000 monitored items whose values change every 50 ms (20 000 changes a
// second), all in one subscription. Every item counts up by one at each
// change, so a value that skips counts tells the changes that were lost.
// Measured over a window after a warm-up: notifications delivered per
// second, changes lost, and the server's CPU time per 100 000 notifications
// (from /proc). With --secured every channel is Basic256Sha256 SignAndEncrypt.
//   node bench/opcua/subscription-bench.mjs <bench_opcua_server binary> [--secured]
import { opcua } from "../../tests/interop/client.mjs";
import { cpuSeconds, itemCount, itemId, modeName, newClient, runSideBySide } from "./side-by-side.mjs";

const changePeriodMs = 50;
const publishingIntervalMs = Number(process.env.PUBLISHING_INTERVAL ?? 100);
const warmUpSeconds = Number(process.env.WARM_UP_SECONDS ?? 3);
const windowSeconds = Number(process.env.WINDOW_SECONDS ?? 20);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function runWorkload(server) {
    const client = newClient();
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

const results = await runSideBySide("subscription-bench.mjs", [String(changePeriodMs)], runWorkload);

const expected = (itemCount * 1000) / changePeriodMs;
console.log(`\n${modeName}: ${itemCount} items changing every ${changePeriodMs} ms (${expected} changes/s), ` +
            `publishing every ${publishingIntervalMs} ms, ${windowSeconds} s measured`);
console.log("server       notifications/s   lost   server CPU s / 1e5 notifications   server CPU %");
for (const r of results) {
    console.log(`${r.name.padEnd(12)} ${r.perSecond.toFixed(0).padStart(15)} ${String(r.lost).padStart(6)} ` +
                `${r.cpuPer100k.toFixed(3).padStart(34)} ${(r.cpuShare * 100).toFixed(1).padStart(13)}`);
}
const ratio = results[0].cpuPer100k / results[1].cpuPer100k;
console.log(`our CPU per notification is ${(ratio * 100).toFixed(1)} % of node-opcua's`);
process.exit(0);
