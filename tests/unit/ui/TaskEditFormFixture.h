#pragma once

#include "TaskEditForm.h"
#include "TaskGlobals.h"
#include "UiTestSupport.h"
#include "ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The task editor without an owner, over the process-wide task list of one test.
class TaskEditFormTest : public DialogTest {
protected:
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form, name); }
    QComboBox* Box(const char* name) { return Find<QComboBox>(form, name); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(form, name); }
    TValueListEditor* Grid() { return Find<TValueListEditor>(form, "ValueListEditor"); }

    // Near the left edge, where a check box has its tick.
    void Click(const char* buttonName)
    {
        QAbstractButton* button = Find<QAbstractButton>(form, buttonName);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    }

    // Replaces the edit's text as a user does: select all, erase, type. A
    // disabled edit takes no keys; it gets the text as if left from before.
    static void Type(QLineEdit* edit, const QString& text)
    {
        if (!edit->isEnabled()) {
            edit->setText(text);
            return;
        }
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // keyClicks knows only ASCII; names are Russian.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // A template file that exists, made on first use.
    QString TemplateFile()
    {
        const QString path = folder.filePath(QStringLiteral("daily.fr3"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("<TfrxReport/>");
        return path;
    }

    // Shows the dialog with a template chosen, so that OK can succeed.
    void ShowWithTemplate()
    {
        form.Task->path = TemplateFile();
        form.show();
    }

    QTemporaryDir folder;
    TaskGlobals globals;
    TTaskEditForm form;
};
