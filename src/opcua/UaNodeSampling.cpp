/*
 * Reads monitored attributes through the reader given at construction and hands each stamped
 * sample to its item. Attach samples every item at once, and keeps only Value items in polled_ for
 * repeated sampling. Poll resamples the due ones, and NextPoll gives the scheduler the earliest
 * due time. polled_ holds raw pointers, so an item must be detached before it is destroyed.
 */
#include "UaNodeSampling.h"

#include <algorithm>

UaNodeSampling::UaNodeSampling(Reader read) : read_(std::move(read))
{}

void UaNodeSampling::Attach(UaMonitoredItem& item, SystemTimePoint now)
{
    if (item.AttributeId() == quint32(UaAttribute::Value)) {
        polled_.push_back(&item);
        // One interval ahead, because the SampleNow below already gives the first value.
        item.nextSample = now + item.Settings().samplingInterval;
    }
    SampleNow(item, now);
}

void UaNodeSampling::Detach(UaMonitoredItem& item)
{
    std::erase(polled_, &item);
}

void UaNodeSampling::SampleNow(UaMonitoredItem& item, SystemTimePoint now)
{
    const UaDateTime time = ToUaDateTime(now);
    UaDataValue sample = read_(item.Node(), item.AttributeId(), now);
    // As a Read stamps them: only a Value has a source.
    if (item.AttributeId() == quint32(UaAttribute::Value))
        sample.sourceTimestamp = time;
    sample.serverTimestamp = time;
    item.Sample(sample);
}

void UaNodeSampling::Poll(SystemTimePoint now)
{
    for (UaMonitoredItem* item : polled_) {
        if (!item->SampleDue(now))
            continue;
        SampleNow(*item, now);
        item->Sampled(now);
    }
}

std::optional<SystemTimePoint> UaNodeSampling::NextPoll() const
{
    std::optional<SystemTimePoint> next;
    for (const UaMonitoredItem* item : polled_) {
        // With nothing polled, this stays empty and no poll is due.
        if (!next || item->nextSample < *next)
            next = item->nextSample;
    }
    return next;
}
