#include "CorpusReplay.h"
#include "TemplateFuzzCheck.h"

int main(int argc, char* argv[])
{
    return ReplayCorpus(argc, argv, CheckReportTemplate);
}
