// A running Taskvane with 1 000 tasks, driven by node-opcua's client:
//   - from a client's write of Execute to the report generator process running
//     (median and p99 over 200 runs; the generator is a stand-in that notes
//     the moment it starts);
//   - a full browse of the tasks' items, level by level as a client does it.
// Run with the npm packages of tests/interop installed:
//   node bench/opc/program-bench.mjs <build>/bin/taskvane <build>/bin/taskvane-admin
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { startTaskvane } from "../../tests/interop/program.mjs";
import { createClient, opcua } from "../../tests/interop/client.mjs";
import { percentile } from "../opcua/side-by-side.mjs";

const [binary, admin] = process.argv.slice(2);
if (!binary || !admin) {
    console.error("usage: node program-bench.mjs TASKVANE TASKVANE_ADMIN");
    process.exit(2);
}
process.env.TASKVANE_ADMIN = admin;

const taskCount = 1000;
const runCount = 200;
const { AttributeIds, DataType } = opcua;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => performance.timeOrigin + performance.now(); // ms since the epoch

// The program copied beside a stand-in generator that writes its start time.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-bench-"));
const runs = path.join(folder, "runs.txt");
fs.copyFileSync(binary, path.join(folder, "taskvane"));
fs.chmodSync(path.join(folder, "taskvane"), 0o755);
fs.writeFileSync(path.join(folder, "docvane"), `#!/bin/sh\ndate +%s%N >> "${runs}"\n`, { mode: 0o755 });

const tasks = Array.from({ length: taskCount }, (_, i) => ({
    name: `Цех ${i % 20}.Отчет ${i}`,
    path: `/srv/reports/${i}.fr3`,
    params: { "Дата": "01.03.2026", "Смена": String(i % 3) },
}));
const program = await startTaskvane(tasks, { binary: path.join(folder, "taskvane") });
const client = createClient();
await client.connect(program.endpointUrl);
const session = await client.createSession();

try {
    // Full browse: Objects, then every folder found, one Browse request per level.
    const browseStart = now();
    let level = ["i=85"];
    let nodes = 0;
    while (level.length > 0) {
        const results = await session.browse(level.map((nodeId) => ({
            nodeId, browseDirection: opcua.BrowseDirection.Forward, includeSubtypes: true,
            nodeClassMask: 0, resultMask: 63,
            referenceTypeId: "HierarchicalReferences",
        })));
        level = [];
        for (const result of results) {
            for (const reference of result.references ?? []) {
                if (reference.nodeId.namespace !== 1)
                    continue;
                ++nodes;
                if (reference.nodeClass === opcua.NodeClass.Object)
                    level.push(reference.nodeId.toString());
            }
        }
    }
    const browseMs = now() - browseStart;

    const latencies = [];
    for (let i = 0; i < runCount; ++i) {
        const seen = fs.existsSync(runs) ? fs.readFileSync(runs, "utf8").split("\n").filter(Boolean).length : 0;
        const task = tasks[(i * 7) % taskCount];
        const written = now();
        await session.write({ nodeId: `ns=1;s=${task.name}.Execute`, attributeId: AttributeIds.Value,
                              value: { value: { dataType: DataType.Boolean, value: true } } });
        let lines = [];
        while (lines.length <= seen) {
            await sleep(1);
            lines = fs.existsSync(runs) ? fs.readFileSync(runs, "utf8").split("\n").filter(Boolean) : [];
        }
        latencies.push(Number(BigInt(lines[seen]) / 1000n) / 1000 - written);
        await program.waitFor("Задача выполнена", i + 1);
    }
    latencies.sort((a, b) => a - b);
    console.log(`browse of ${nodes} nodes of ${taskCount} tasks: ${browseMs.toFixed(0)} ms`);
    console.log(`Execute written -> generator running, ${runCount} runs: ` +
                `median ${percentile(latencies, 0.5).toFixed(1)} ms, p99 ${percentile(latencies, 0.99).toFixed(1)} ms, ` +
                `max ${latencies[latencies.length - 1].toFixed(1)} ms`);
} finally {
    await session.close().catch(() => {});
    await client.disconnect().catch(() => {});
    client.removeTemporaryFolder();
    await program.stop();
    fs.rmSync(folder, { recursive: true, force: true });
}
