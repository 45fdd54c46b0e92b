// The real Taskvane in a program folder, settings store and runtime folder of
// its own, serving OPC UA on a free loopback port, with helpers to read its log.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { freePort } from "./server.mjs";

const deadlineMs = 20000;

function requireEnvironment(name) {
    const value = process.env[name];
    if (!value)
        throw new Error(`${name} names no program`);
    return value;
}

const xmlText = (text) =>
    String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");

// tasks: [{ name, path, exportPath, params: { key: value } }]; none is due by schedule.
function configurationXml(tasks) {
    const reports = tasks.map((task) => {
        const params = Object.entries(task.params ?? {})
            .map(([key, value]) => `    <param key="${xmlText(key)}" value="${xmlText(value)}"/>\n`)
            .join("");
        return `  <report name="${xmlText(task.name)}" path="${xmlText(task.path)}" interval="5" ` +
            `period="1" day="1" month="1" year="2014" hour="0" minute="0" second="0" ` +
            `waittime="60" print="False" printer="" export="True" exporttype="0" ` +
            `exportpath="${xmlText(task.exportPath ?? "")}" showreport="False">\n${params}  </report>\n`;
    });
    return `<?xml version="1.0" encoding="utf-8"?>\n<root>\n${reports.join("")}</root>\n`;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// binary: another copy of the program (the report generator is looked for beside it);
// secure: as installed, without unencrypted or anonymous access; args: the program's own.
export async function startTaskvane(tasks, { binary = requireEnvironment("TASKVANE_BINARY"), secure = false, args = [] } = {}) {
    const admin = requireEnvironment("TASKVANE_ADMIN");
    const root = fs.mkdtempSync(path.join(os.tmpdir(), "taskvane-program-"));
    const programFolder = path.join(root, "program");
    const runtime = path.join(root, "runtime");
    fs.mkdirSync(programFolder);
    fs.mkdirSync(runtime);
    const env = {
        ...process.env,
        TASKVANE_HOME: programFolder,
        XDG_CONFIG_HOME: path.join(root, "config"),
        XDG_RUNTIME_DIR: runtime,
        QT_QPA_PLATFORM: "offscreen",
    };
    const xml = path.join(root, "tasks.xml");
    fs.writeFileSync(xml, configurationXml(tasks));
    execFileSync(admin, ["encrypt", xml, path.join(programFolder, "taskvane.cr")], { env });
    const port = await freePort();
    execFileSync(admin, ["opc", "endpoint", `opc.tcp://127.0.0.1:${port}`], { env });
    // These clients speak None and anonymously, which the administrator has to allow.
    if (!secure) {
        execFileSync(admin, ["opc", "allow", "none"], { env, stdio: "ignore" });
        execFileSync(admin, ["opc", "allow", "anonymous", "operate"], { env, stdio: "ignore" });
    }

    const child = spawn(binary, args, { env, stdio: ["ignore", "ignore", "inherit"] });
    const logs = path.join(programFolder, "logs");
    const program = {
        programFolder,
        // The admin tool on this program's folder and settings: its output.
        admin(args, input = "") {
            return execFileSync(admin, args, { env, input, encoding: "utf8" });
        },
        endpointUrl: `opc.tcp://127.0.0.1:${port}`,
        process: child,
        // The text of every record, without its time stamp.
        records() {
            if (!fs.existsSync(logs))
                return [];
            return fs.readdirSync(logs)
                .filter((name) => name.startsWith("launcher_"))
                .flatMap((name) => fs.readFileSync(path.join(logs, name), "utf8").split("\n"))
                .filter((line) => line.includes(" - "))
                .map((line) => line.slice(line.indexOf(" - ") + 3));
        },
        matching(prefix) {
            return program.records().filter((record) => record.startsWith(prefix));
        },
        // Waits until count records start with prefix; they are the answer.
        async waitFor(prefix, count = 1) {
            const deadline = Date.now() + deadlineMs;
            for (;;) {
                const found = program.matching(prefix);
                if (found.length >= count)
                    return found;
                if (Date.now() > deadline || child.exitCode !== null)
                    throw new Error(`no ${count} records "${prefix}" in:\n${program.records().join("\n")}`);
                await sleep(20);
            }
        },
        async stop() {
            if (child.exitCode === null && child.signalCode === null) {
                const exited = new Promise((resolve) => child.once("exit", resolve));
                child.kill("SIGINT");
                await exited;
            }
            fs.rmSync(root, { recursive: true, force: true });
        },
    };
    // Planning starts once the window exists, after the server listens.
    await program.waitFor("Запуск потока исполения задач");
    return program;
}
