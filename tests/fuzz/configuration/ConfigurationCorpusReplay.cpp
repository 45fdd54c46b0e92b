/*
 * Replays the given corpus folders through the configuration round-trip check and returns the
 * replay's exit status.
 */
#include "ConfigurationFuzzCheck.h"
#include "CorpusReplay.h"

int main(int argc, char* argv[])
{
    return ReplayCorpus(argc, argv, CheckConfigurationRoundTrip);
}
