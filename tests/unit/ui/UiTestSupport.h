#pragma once

#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "QtPrinters.h"
#include "TfrxResources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>
#include <vector>

// A control of a form, found by the name it has in the form's design.
template <class Control> Control* Find(const QWidget& form, const char* name)
{
    auto* control = form.findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        throw std::logic_error(std::string("no control ") + name);
    return control;
}

// Starts every test with no message box or file dialog left over from another.
class DialogTest : public ::testing::Test {
protected:
    DialogTest()
    {
        TMessageBoxes::TakeUnattendedRequests();
        TFileDialogs::TakeUnattendedRequests();
    }
};

// A language file loaded into the text table for one test; afterwards the
// keys read their Russian defaults again.
class LanguageFile {
public:
    struct Text {
        QString key;
        QString text;
        QString defaultText;
    };

    explicit LanguageFile(std::vector<Text> texts) : texts_(std::move(texts))
    {
        QByteArray content = "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n"
                             "<Resources CodePage=\"1251\">\n";
        for (const Text& text : texts_)
            content += "<StrRes Name=\"" + text.key.toUtf8() + "\" Text=\"" + text.text.toUtf8() +
                       "\"/>\n";
        content += "</Resources>\n";
        const QString fileName = dir_.filePath(QStringLiteral("English.frc"));
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw std::runtime_error("cannot write the language file");
        file.close();
        if (!Resources().LoadFile(fileName).loaded)
            throw std::runtime_error("the language file was refused");
    }
    ~LanguageFile()
    {
        for (const Text& text : texts_)
            Resources().AddText(text.key, text.defaultText);
    }
    LanguageFile(const LanguageFile&) = delete;
    LanguageFile& operator=(const LanguageFile&) = delete;

private:
    QTemporaryDir dir_;
    std::vector<Text> texts_;
};
