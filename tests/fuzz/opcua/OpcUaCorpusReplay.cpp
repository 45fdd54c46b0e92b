/*
 * Replays the given corpus folders through the OPC UA check and returns the replay's exit status.
 */
#include "CorpusReplay.h"
#include "OpcUaFuzzCheck.h"

int main(int argc, char* argv[])
{
    return ReplayCorpus(argc, argv, CheckOpcUaInput);
}
