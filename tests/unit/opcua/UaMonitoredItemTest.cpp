/*
 * Runs short scripts of samples, takes and queue resizes against a monitored item, and compares
 * each take with the values expected in order. Each row builds a new item from its own queue size
 * and discard policy, so no state passes between rows.
 */
#include "UaMonitoredItem.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Wraps the number as an Int32 scalar, so Numbers can read it back from the notification as a
// qint64.
UaDataValue Numbered(int number)
{
    UaDataValue value;
    value.value = UaVariant::Scalar(UaType::Int32, qint64(number));
    return value;
}

// Joins the first element of each notification's value with commas. An empty take gives an empty
// string, which is what a script step such as "t9=" expects.
QString Numbers(const std::vector<UaItemNotification>& notifications)
{
    QStringList numbers;
    for (const UaItemNotification& notification : notifications)
        numbers << QString::number(std::get<qint64>(notification.value.value.First()));
    return numbers.join(u',');
}

} // namespace

// A script of steps on one item: a number is a changed value sampled, "tK=a,b"
// takes at most K notifications and expects those values, "qN" changes the
// queue's size to N.
TEST(UaMonitoredItemTest, TheQueueKeepsItsOrderAcrossTakesOverflowsAndResizes)
{
    struct Case {
        const char* name;
        quint32 queueSize;
        bool discardOldest;
        const char* script;
    };
    // For example, in the second row the queue of 3 holds 1,2,3. Sample 4 then replaces the newest
    // entry, giving 1,2,4, and sample 5 gives 1,2,5.
    const Case cases[] = {
        {"overflow keeps the newest", 3, true, "1 2 3 4 5 t9=3,4,5"},
        {"overflow keeps the oldest and the last", 3, false, "1 2 3 4 5 t9=1,2,5"},
        {"a steady stream through a queue of one", 1, true, "1 t9=1 2 t9=2 3 4 t9=4 t9="},
        {"a partial take, then overflow, newest kept", 3, true, "1 2 3 t1=1 4 5 t9=3,4,5 t9="},
        {"a partial take, then overflow, oldest kept", 3, false, "1 2 3 t1=1 4 5 t9=2,3,5"},
        {"takes in pieces", 4, true, "1 2 3 t2=1,2 4 5 t2=3,4 t2=5 t2="},
        {"long overflow after a partial take", 2, true, "1 2 t1=1 3 4 5 6 7 8 9 t9=8,9"},
        {"shrinking drops the oldest", 5, true, "1 2 3 4 t1=1 q2 t9=3,4"},
        {"shrinking drops the newest", 5, false, "1 2 3 4 t1=1 q2 t9=2,3"},
        {"growing keeps what waits", 2, true, "1 2 3 q4 4 5 t9=2,3,4,5"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        UaMonitoringSettings settings;
        settings.queueSize = row.queueSize;
        settings.discardOldest = row.discardOldest;
        UaMonitoredItem item(1, QStringLiteral("A"), 1, UaTimestampsToReturn::Neither,
                             UaMonitoringMode::Reporting, settings);
        for (const QString& step : QString::fromLatin1(row.script).split(u' ')) {
            SCOPED_TRACE(step.toStdString());
            if (step.startsWith(u't')) {
                const qsizetype equals = step.indexOf(u'=');
                std::vector<UaItemNotification> taken;
                // The count is the text between 't' and '='. For "t2=3,4" the '=' is at index 2,
                // so mid(1, 1) gives "2".
                item.TakeNotifications(taken, step.mid(1, equals - 1).toULong(), 0);
                EXPECT_EQ(Numbers(taken), step.mid(equals + 1));
            } else if (step.startsWith(u'q')) {
                // The same settings object is reused, so only the queue size changes. The shrink
                // rows expect the dropped entries to follow discardOldest.
                settings.queueSize = step.mid(1).toUInt();
                item.Modify(UaTimestampsToReturn::Neither, settings);
            } else {
                item.Sample(Numbered(step.toInt()));
                // Every sample, including one into a full queue, must leave something waiting.
                EXPECT_TRUE(item.HasNotifications());
            }
        }
    }
}
