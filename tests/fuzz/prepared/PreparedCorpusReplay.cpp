#include "CorpusReplay.h"
#include "PreparedFuzzCheck.h"

int main(int argc, char* argv[])
{
    return ReplayCorpus(argc, argv, CheckPreparedReportRoundTrip);
}
