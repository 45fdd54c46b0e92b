/*
 * Holds the engine's built-in texts as a language file in memory and feeds them to the table's XML
 * loader. Because the root is Resources with CodePage 1251, loading them also sets the table's
 * code page to 1251. Texts loaded later under the same keys replace these.
 */
#include "EngineTexts.h"

#include "TfrxResources.h"

namespace {

// Kept in the language file format so that it is read by the same rules as
// the files that replace it.
constexpr char EngineTextsXml[] = R"(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
  <StrRes Name="100" Text="Предварительный просмотр"/>
  <StrRes Name="101" Text="Печать"/>
  <StrRes Name="102" Text="Печать"/>
  <StrRes Name="107" Text="Экспорт"/>
  <StrRes Name="108" Text="Экспорт"/>
  <StrRes Name="109" Text="Найти"/>
  <StrRes Name="110" Text="Найти"/>
  <StrRes Name="119" Text="Масштаб"/>
  <StrRes Name="124" Text="Увеличить"/>
  <StrRes Name="125" Text="Увеличить"/>
  <StrRes Name="126" Text="Уменьшить"/>
  <StrRes Name="127" Text="Уменьшить"/>
  <StrRes Name="134" Text="Первая"/>
  <StrRes Name="135" Text="На первую страницу"/>
  <StrRes Name="136" Text="Предыдущая"/>
  <StrRes Name="137" Text="На предыдущую страницу"/>
  <StrRes Name="138" Text="Следующая"/>
  <StrRes Name="139" Text="На следующую страницу"/>
  <StrRes Name="140" Text="Последняя"/>
  <StrRes Name="141" Text="На последнюю страницу"/>
  <StrRes Name="142" Text="Номер страницы"/>
  <StrRes Name="zmPageWidth" Text="По ширине"/>
  <StrRes Name="zmWholePage" Text="Страница целиком"/>
  <StrRes Name="clErrors" Text="Ошибки"/>
</Resources>
)";

} // namespace

void LoadEngineTexts(TfrxResources& table)
{
    // sizeof counts the literal's terminating null, so one is subtracted to pass only the XML. The
    // text goes through the same reader as any file, so a malformed edit here makes this function
    // throw FrcError.
    table.LoadXmlText(QByteArrayView(EngineTextsXml, sizeof EngineTextsXml - 1));
}
