#pragma once

// Asked when the program is about to end while OPC clients are connected:
// true when the user still wants it to end. No is preselected.
bool ConfirmEndWithOpcClients();
