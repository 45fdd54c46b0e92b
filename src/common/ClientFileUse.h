#pragma once

// What a file named by an OPC client is for: a task's template (its Path
// item) or the file its export is written to (its ExportPath item).
enum class ClientFileUse {
    Template,
    Export,
};
