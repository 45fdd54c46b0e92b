#include "CorpusReplay.h"
#include "FrcRoundTrip.h"

int main(int argc, char* argv[])
{
    return ReplayCorpus(argc, argv, CheckFrcRoundTrip);
}
