/*
 * Runs three reader threads that call Localize while the main thread reloads a table and adds
 * texts. It checks that no reader ever sees a text other than a whole file's value or the default,
 * and that the last write wins.
 */
#include "TextsTestSupport.h"
#include "TfrxResources.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Every key in the file carries the same text, so a reader sees one of the
// files' texts or the default, never anything else.
QByteArray Language(const char* text)
{
    QByteArray entries;
    for (int key = 0; key < 200; ++key)
        entries += "<StrRes Name=\"qr" + QByteArray::number(key) + "\" Text=\"" + text + "\"/>";
    return FrcFile(entries);
}

TEST(ResourcesConcurrencyTest, LookUpsOnOtherThreadsWhileTheMainThreadLoads)
{
    TfrxResources table;
    const QByteArray files[] = {Language("first language"), Language("second language")};
    constexpr int Readers = 3;
    std::atomic<bool> loading{true};
    std::atomic<int> readersStarted{0};
    std::atomic<int> unexpected{0};

    std::vector<std::thread> readers;
    for (int reader = 0; reader < Readers; ++reader) {
        readers.emplace_back([&, reader] {
            bool started = false;
            // The condition forces at least one lookup even if loading has already ended. Keys run
            // past 199 and are upper case, so the default is also a valid answer.
            for (int n = reader; loading || !started; ++n) {
                const QString text = table.Localize(QStringLiteral("QR%1").arg(n % 250), "default");
                if (text != "first language" && text != "second language" && text != "default")
                    ++unexpected;
                if (!started) {
                    started = true;
                    ++readersStarted;
                }
                std::this_thread::yield();
            }
        });
    }
    // The main thread spins until every reader has made one lookup, so the loads overlap with
    // reading.
    while (readersStarted < Readers) {
    }
    for (int load = 0; load < 100; ++load) {
        // The loads alternate between the two files, and the hundredth load reads the second file.
        table.LoadXmlText(files[load % 2]);
        table.AddText(QStringLiteral("qr%1").arg(load), "second language");
    }
    loading = false;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(unexpected, 0);
    // Both the last file and AddText gave qr0 the second file's text.
    EXPECT_EQ(table.Localize("qr0", ""), "second language");
}

} // namespace
