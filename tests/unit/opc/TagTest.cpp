#include "Tag.h"

#include "QtPrinters.h"
#include "TagsList.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Expires when the tag that holds it is destroyed.
std::weak_ptr<int> WatchLifetime(TTag& tag)
{
    auto sentinel = std::make_shared<int>(0);
    tag.OnDataChange = [sentinel](const OpcValue&, std::uint16_t, FileTime) {
    };
    return sentinel;
}

TSystemTag* NewTag(const QString& itemId)
{
    auto* tag = new TSystemTag;
    tag->SetItemId(itemId);
    return tag;
}

TEST(Tag, FreshTagHasTheDocumentedDefaults)
{
    TSimpleTag tag;
    EXPECT_EQ(tag.name, QStringLiteral("Тег"));
    EXPECT_EQ(tag.Type(), static_cast<std::uint16_t>(OpcVarType::UInt16));
    EXPECT_TRUE(tag.Value == OpcValue(quint8{0}));
    EXPECT_EQ(tag.Value.Type(), OpcVarType::UInt8);
    EXPECT_EQ(tag.Quality, 0);
    EXPECT_FALSE(tag.IsReadOnly());
}

TEST(Tag, HandlesCountUpAndAreNeverReused)
{
    auto first = std::make_unique<TSystemTag>();
    const std::int32_t firstHandle = first->Handle();
    first.reset();
    TSimpleTag second;
    TSystemTag third;
    EXPECT_EQ(second.Handle(), firstHandle + 1);
    EXPECT_EQ(third.Handle(), firstHandle + 2);
}

TEST(Tag, SystemTagsConvertOnWriteSimpleTagsOnRead)
{
    TSystemTag system;
    system.SetType(static_cast<std::uint16_t>(OpcVarType::Boolean));
    system.SetValue(QStringLiteral("1"));
    EXPECT_EQ(system.Value.Type(), OpcVarType::Boolean);
    EXPECT_TRUE(TagBoolean(system.GetValue()));
    EXPECT_THROW(system.SetValue(QStringLiteral("maybe")), VariantConversionError);
    EXPECT_TRUE(system.Value == OpcValue(true)) << "a failed write keeps the value";

    TSimpleTag simple;
    simple.SetType(static_cast<std::uint16_t>(OpcVarType::String));
    simple.SetValue(qint32{42});
    EXPECT_EQ(simple.Value.Type(), OpcVarType::Int32);
    EXPECT_EQ(simple.GetValue().Type(), OpcVarType::String);
    EXPECT_EQ(TagText(simple.GetValue()), QStringLiteral("42"));
}

TEST(Tag, SetTypeIsNotAChangeOfValue)
{
    TSystemTag tag;
    tag.SetType(static_cast<std::uint16_t>(OpcVarType::Boolean));
    EXPECT_EQ(tag.Value.Type(), OpcVarType::Boolean);
    EXPECT_FALSE(TagBoolean(tag.Value));
    EXPECT_TRUE(tag.LastValue == tag.Value);
    EXPECT_EQ(tag.LastValue.Type(), OpcVarType::Boolean);
}

TEST(Tag, AssignCopiesTheDescriptionNotTheIdentityOrValue)
{
    TSystemTag source;
    source.name = QStringLiteral("Path");
    source.desc = QStringLiteral("Путь к файлу с отчетом");
    source.SetType(static_cast<std::uint16_t>(OpcVarType::String));
    source.ReadOnly = true;
    source.SetValue(QStringLiteral("source value"));
    source.SetItemId(QStringLiteral("A.Path"));

    TSystemTag target;
    target.SetItemId(QStringLiteral("B.Path"));
    target.SetValue(std::uint16_t{7});
    target.Assign(source);
    EXPECT_EQ(target.name, source.name);
    EXPECT_EQ(target.desc, source.desc);
    EXPECT_EQ(target.Type(), source.Type());
    EXPECT_TRUE(target.IsReadOnly());
    EXPECT_EQ(target.ItemId(), QStringLiteral("B.Path"));
    EXPECT_NE(target.Handle(), source.Handle());
    EXPECT_EQ(TagText(target.GetValue()), QStringLiteral("7"));

    TSimpleTag other;
    EXPECT_THROW(target.Assign(other), std::bad_cast);
}

TEST(TagsList, FindsTheFirstTagByExactItemId)
{
    TTagsList tags(true);
    TTag* first = NewTag(QStringLiteral("Отчет.Path"));
    TTag* twin = NewTag(QStringLiteral("Отчет.Path"));
    TTag* other = NewTag(QStringLiteral("Отчет.Execute"));
    tags.Add(first);
    tags.Add(other);
    tags.Add(twin);

    EXPECT_EQ(tags.FindByItemId(QStringLiteral("Отчет.Path")), first);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("отчет.path")), nullptr);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("Отчет.Pat")), nullptr);
    EXPECT_EQ(tags.FindByHandle(twin->Handle()), twin);
    EXPECT_EQ(tags.FindByHandle(-5), nullptr);

    EXPECT_EQ(tags.Remove(first), 0);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("Отчет.Path")), twin);
    EXPECT_EQ(tags.Items(1), twin);
    EXPECT_THROW(tags.Items(2), std::out_of_range);
}

TEST(TagsList, FollowsItemIdChangesOfTagsAlreadyListed)
{
    TTagsList tags(true);
    TTag* tag = NewTag(QStringLiteral("Old.Execute"));
    tags.Add(tag);
    ASSERT_EQ(tags.FindByItemId(QStringLiteral("Old.Execute")), tag);
    tag->SetItemId(QStringLiteral("New.Execute"));
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("Old.Execute")), nullptr);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("New.Execute")), tag);
}

TEST(TagsList, OnlyAnOwningListDestroysWhatItRemoves)
{
    TTagsList owning(true);
    TTagsList published(false);
    TTag* tag = NewTag(QStringLiteral("T.Path"));
    const std::weak_ptr<int> alive = WatchLifetime(*tag);
    owning.Add(tag);
    published.Add(tag);

    EXPECT_EQ(published.Remove(tag), 0);
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(published.Remove(tag), -1);
    EXPECT_EQ(published.FindByHandle(tag->Handle()), nullptr);

    EXPECT_EQ(owning.Remove(tag), 0);
    EXPECT_TRUE(alive.expired());
}

TEST(TagsList, ADuplicateStaysFindableUntilItsLastOccurrenceGoes)
{
    TTagsList tags(false);
    TSystemTag tag;
    tag.SetItemId(QStringLiteral("T.Execute"));
    TSystemTag other;
    tags.Add(&tag);
    tags.Add(&other);
    tags.Add(&tag);
    EXPECT_EQ(tags.Remove(&tag), 0) << "the first occurrence goes first";
    EXPECT_EQ(tags.FindByHandle(tag.Handle()), &tag);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("T.Execute")), &tag);
    EXPECT_EQ(tags.Remove(&tag), 1);
    EXPECT_EQ(tags.FindByHandle(tag.Handle()), nullptr);
    EXPECT_EQ(tags.FindByItemId(QStringLiteral("T.Execute")), nullptr);
    EXPECT_EQ(tags.Count(), 1);
}

} // namespace
