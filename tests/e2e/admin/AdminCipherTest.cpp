#include "AdminSandbox.h"
#include "Crypter.h"
#include "LaunchTask.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

const QString OutFile = QStringLiteral("out.cr");

class AdminCipherTest : public testing::Test {
protected:
    std::optional<QByteArray> Stored(const CipherKey& key = DefaultCipherKey()) const
    {
        return LoadCryptedXml(sandbox.Path(OutFile), key);
    }

    AdminSandbox sandbox;
};

TEST_F(AdminCipherTest, DecryptPrintsTheDocumentAsUtf8WithCharactersForReferences)
{
    struct Row {
        const char* what;
        const char* stored; // after the declaration; UTF-8 here, windows-1251 in the file
        const char* printed;
    };
    const Row rows[] = {
        {"attribute values and text",
         "<root><report name=\"Отчёт &#937; &#128512;\" path=\"a &amp; b\">&#x3A9;</report></root>",
         "<root><report name=\"Отчёт Ω 😀\" path=\"a &amp; b\">Ω</report></root>"},
        {"markup characters stay references",
         "<root><report name=\"&#38;&#60;&#62;&#34;&#39;\"/></root>",
         "<root><report name=\"&#38;&#60;&#62;&#34;&#39;\"/></root>"},
        {"controls and invisible characters stay references",
         "<root><report name=\"a&#9;b&#10;c&#13;&#133;&#8232;&#8238;&#65279;\"/></root>",
         "<root><report name=\"a&#9;b&#10;c&#13;&#133;&#8232;&#8238;&#65279;\"/></root>"},
        {"comments and processing instructions stay as they are",
         "<root><!-- &#937; --><?note &#937;?><report name=\"&#937;\"/></root>",
         "<root><!-- &#937; --><?note &#937;?><report name=\"Ω\"/></root>"},
    };
    for (const Row& row : rows) {
        const QString declaration =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n");
        sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"),
                                   Windows1251(declaration + QString::fromUtf8(row.stored)));

        const AdminRun run = sandbox.Run({"decrypt", "taskvane.cr"});

        EXPECT_EQ(run.exitCode, 0) << row.what << run.errorLines.join(u'\n').toStdString();
        EXPECT_EQ(
            run.out,
            QString(declaration).replace(QLatin1String("windows-1251"), QLatin1String("utf-8")) +
                QString::fromUtf8(row.printed))
            << row.what;
    }
}

struct Encoding {
    const char* name;
    QByteArray input;
    QByteArray stored; // UTF-8 here; the file holds it in windows-1251
};

class AdminEncryptTest : public AdminCipherTest, public testing::WithParamInterface<Encoding> {};

TEST_P(AdminEncryptTest, StoresTheDocumentInWindows1251AndDecryptGivesItBack)
{
    sandbox.WriteFile(QStringLiteral("in.xml"), GetParam().input);
    const QString stored = QString::fromUtf8(GetParam().stored);

    const AdminRun encrypt = sandbox.Run({"encrypt", "in.xml", OutFile});
    const AdminRun decrypt = sandbox.Run({"decrypt", OutFile});

    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.errorLines.join(u'\n');
    EXPECT_TRUE(encrypt.out.isEmpty() && encrypt.errorLines.isEmpty());
    EXPECT_EQ(Stored(), Windows1251(stored));
    EXPECT_EQ(decrypt.exitCode, 0) << decrypt.errorLines.join(u'\n');
    EXPECT_EQ(decrypt.out,
              QString(stored)
                  .replace(QLatin1String("\"windows-1251\""), QLatin1String("\"utf-8\""))
                  .replace(QLatin1String("&#937;"), QStringLiteral("Ω"))
                  .replace(QLatin1String("&#128512;"), QStringLiteral("😀")));
}

#define BODY "<root><report name=\"Отчёт Ω 😀\" path=\"a &amp; b\"/><!-- заметка --></root>"
#define STORED_BODY                                                                                \
    "<root><report name=\"Отчёт &#937; &#128512;\" path=\"a &amp; b\"/><!-- заметка --></root>"

INSTANTIATE_TEST_SUITE_P(
    Cases, AdminEncryptTest,
    testing::Values(
        Encoding{"Utf8Declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" BODY,
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" STORED_BODY},
        Encoding{"Utf8WithByteOrderMark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n" BODY,
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n" STORED_BODY},
        Encoding{"WithoutDeclaration", BODY,
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" STORED_BODY},
        Encoding{"DeclarationWithoutEncoding", "<?xml version='1.0' standalone='yes'?>" BODY,
                 "<?xml version='1.0' encoding=\"windows-1251\" standalone='yes'?>" STORED_BODY},
        Encoding{"Windows1251Kept",
                 Windows1251("<?xml version=\"1.0\" encoding='windows-1251'?>" STORED_BODY),
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" STORED_BODY}),
    [](const testing::TestParamInfo<Encoding>& test) { return test.param.name; });

TEST_F(AdminCipherTest, TaskvaneReadsBackEveryCharacterOfAnEncryptedDocument)
{
    const QString name = QStringLiteral("Отчёт Ω 😀 \"№1\" & <Цех>");
    const QString value = QStringLiteral("значение ☃\tс табуляцией");
    sandbox.WriteFile(QStringLiteral("in.xml"),
                      ("<?xml version=\"1.0\" encoding=\"utf-8\"?><root>" +
                       ReportElement({{"name", "Отчёт Ω 😀 &quot;№1&quot; &amp; &lt;Цех&gt;"}},
                                     "<param key=\"Ключ\" value=\"значение ☃&#9;с табуляцией\"/>") +
                       "</root>")
                          .toUtf8());

    ASSERT_EQ(sandbox.Run({"encrypt", "in.xml", OutFile}).exitCode, 0);

    const TaskGlobals globals;
    TasksList->LoadFromFile(sandbox.Path(OutFile), sandbox.Settings());
    ASSERT_EQ(TasksList->Count(), 1);
    const TLaunchTask& task = *TasksList->Items(0);
    EXPECT_EQ(task.Name(), name);
    EXPECT_EQ(task.ParamKeys, QStringList{QStringLiteral("Ключ")});
    EXPECT_EQ(task.ParamValues, QStringList{value});
}

struct Refusal {
    const char* name;
    QByteArray input;
    const char* message;
};

class AdminEncryptRefusalTest : public AdminCipherTest,
                                public testing::WithParamInterface<Refusal> {};

TEST_P(AdminEncryptRefusalTest, LeavesTheEarlierFileAsItWas)
{
    const QByteArray earlier = ConfigurationText(ReportElement({}));
    sandbox.WriteConfiguration(OutFile, earlier);
    const QByteArray earlierBytes = sandbox.ReadFile(OutFile);
    sandbox.WriteFile(QStringLiteral("in.xml"), GetParam().input);

    const AdminRun run = sandbox.Run({"encrypt", "in.xml", OutFile});

    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join(u'\n');
    EXPECT_TRUE(run.errorLines[0].startsWith(QLatin1String("taskvane-admin: in.xml: ")));
    EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(GetParam().message)))
        << run.errorLines[0];
    EXPECT_EQ(sandbox.ReadFile(OutFile), earlierBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdminEncryptRefusalTest,
    testing::Values(Refusal{"NotWellFormed", "<root>\n<report>\n</root>", "no well-formed XML"},
                    Refusal{"OtherDocumentElement", "<config><report/></config>",
                            "no root element"},
                    Refusal{"UnknownEncoding",
                            "<?xml version=\"1.0\" encoding=\"x-martian\"?><root/>", "x-martian"},
                    Refusal{"InvalidUtf8", "<root a=\"\xFF\"/>", "no well-formed XML"},
                    Refusal{"LackingCharacterInComment", "<root>\n<report/>\n<!-- Ω --></root>",
                            "line 3 holds characters that windows-1251 lacks"},
                    Refusal{"LackingCharacterInName", "<root>\n<Ω/></root>",
                            "line 2 holds characters that windows-1251 lacks"},
                    Refusal{"LackingCharacterInCdata", "<root><![CDATA[😀]]></root>",
                            "line 1 holds characters that windows-1251 lacks"}),
    [](const testing::TestParamInfo<Refusal>& test) { return test.param.name; });

TEST_F(AdminCipherTest, UsesTheConfiguredKey)
{
    const QString hex = QStringLiteral("0123456789ABCDEF").repeated(8);
    CipherKey key{};
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    std::copy(bytes.begin(), bytes.end(), key.begin());
    sandbox.Settings().WriteString(CipherKeySettingsKey, CipherKeyValueName, hex);
    const QByteArray document = ConfigurationText(ReportElement({}));
    sandbox.WriteFile(QStringLiteral("in.xml"), document);

    ASSERT_EQ(sandbox.Run({"encrypt", "in.xml", OutFile}).exitCode, 0);

    EXPECT_EQ(Stored(key), document);
    EXPECT_EQ(Stored(), std::nullopt) << "not the built-in key";
    EXPECT_EQ(sandbox.Run({"decrypt", OutFile}).out,
              QString(QStringDecoder("windows-1251").decode(document))
                  .replace(QLatin1String("windows-1251"), QLatin1String("utf-8")));
}

TEST_F(AdminCipherTest, AMalformedKeySettingIsAnError)
{
    sandbox.WriteConfiguration(OutFile, ConfigurationText(ReportElement({})));
    sandbox.WriteFile(QStringLiteral("in.xml"), ConfigurationText(ReportElement({})));
    sandbox.Settings().WriteString(CipherKeySettingsKey, CipherKeyValueName,
                                   QStringLiteral("0123 not hex"));

    for (const QStringList& arguments :
         {QStringList{"decrypt", OutFile}, QStringList{"encrypt", "in.xml", OutFile}}) {
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(u' ');
        ASSERT_EQ(run.errorLines.size(), 1);
        EXPECT_TRUE(run.errorLines[0].contains(CipherKeyValueName)) << run.errorLines[0];
    }
}

struct Damage {
    const char* name;
    qsizetype offset; // the byte flipped; from the end when negative
    qsizetype keep;   // bytes kept; all when negative
};

class AdminDamagedFileTest : public AdminCipherTest, public testing::WithParamInterface<Damage> {};

TEST_P(AdminDamagedFileTest, IsRefusedByDecryptAndCheck)
{
    QByteArray document = ConfigurationText(ReportElement({}));
    // The last bytes are to be the plain tail.
    if (document.size() % 16 == 0)
        document += "\r\n";
    sandbox.WriteConfiguration(OutFile, document);
    QByteArray stored = sandbox.ReadFile(OutFile);
    const Damage& damage = GetParam();
    if (damage.keep >= 0)
        stored.truncate(damage.keep);
    else
        stored[damage.offset < 0 ? stored.size() + damage.offset : damage.offset] ^= 0x01;
    sandbox.WriteFile(OutFile, stored);

    const AdminRun decrypt = sandbox.Run({"decrypt", OutFile});
    const AdminRun check = sandbox.Run({"check", OutFile});

    EXPECT_EQ(decrypt.exitCode, 1);
    EXPECT_TRUE(decrypt.out.isEmpty());
    EXPECT_EQ(decrypt.errorLines,
              QStringList{QStringLiteral("taskvane-admin: out.cr: the file is damaged or was "
                                         "encrypted with another key")});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.isEmpty()) << check.out;
    EXPECT_EQ(check.errorLines.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdminDamagedFileTest,
                         testing::Values(Damage{"DigestBlock", 3, -1},
                                         Damage{"DocumentBlock", 40, -1},
                                         Damage{"PlainTail", -1, -1}, Damage{"FifteenBytes", 0, 15},
                                         Damage{"Empty", 0, 0}),
                         [](const testing::TestParamInfo<Damage>& test) {
                             return test.param.name;
                         });

} // namespace
