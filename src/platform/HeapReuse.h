#pragma once

// The OPC UA server answers in bursts that allocate and free a few hundred
// kilobytes. By default the C library hands the top of the heap back to the
// system whenever 128 KiB of it are free and maps it again at the next
// burst; on a virtual machine that round trip (an unmap with its TLB flush
// on every core, then page faults) costs more than the answers themselves.
// Keeping up to 1 MiB of freed heap for reuse ends the churn.
void KeepFreedHeapForReuse();
