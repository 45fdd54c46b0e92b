// Taskvane idle with 1 000 tasks, none due: as a service (no display at all)
// beside the desktop program (its window hidden, on the offscreen platform):
// resident memory, and CPU time over a quiet minute (utime + stime of every
// thread from /proc/<pid>/stat, after the start has settled).
// Run with the npm packages of tests/interop installed:
//   node bench/service/idle-bench.mjs <build>/bin/taskvane <build>/bin/taskvane-admin
import fs from "node:fs";
import { startTaskvane } from "../../tests/interop/program.mjs";

const [binary, admin] = process.argv.slice(2);
if (!binary || !admin) {
    console.error("usage: node idle-bench.mjs TASKVANE TASKVANE_ADMIN");
    process.exit(2);
}
process.env.TASKVANE_ADMIN = admin;

const taskCount = 1000;
const settleMs = 10000;
const quietMs = Number(process.env.QUIET_MS ?? 60000);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticksPerSecond = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
    // The fields after the command name, which may hold spaces.
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

function residentMegabytes(pid) {
    const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
    return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

const tasks = Array.from({ length: taskCount }, (_, i) => ({
    name: `Цех ${i % 20}.Отчет ${i}`,
    path: `/srv/reports/${i}.fr3`,
    params: { "Смена": String(i % 3) },
}));

const rows = [];
for (const [mode, args] of [["service", ["--service"]], ["desktop", []]]) {
    const program = await startTaskvane(tasks, { binary, args });
    try {
        const pid = program.process.pid;
        await sleep(settleMs);
        const before = cpuSeconds(pid);
        await sleep(quietMs);
        const cpu = cpuSeconds(pid) - before;
        rows.push({ mode, rss: residentMegabytes(pid), cpuPercent: (100 * cpu) / (quietMs / 1000) });
    } finally {
        await program.stop();
    }
}
console.log(`| mode | resident memory | CPU while idle |`);
console.log(`|---|---|---|`);
for (const row of rows)
    console.log(`| ${row.mode} | ${row.rss.toFixed(1)} MB | ${row.cpuPercent.toFixed(2)} % |`);
