#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class TReportPreview;

// The preview's search: a bar under the pages with the text to find and the
// letter case choice. Enter or F3 finds the next match, Escape hides the bar.
// A search without any match tints the text and says so beside it; one that
// went past the last page and found from the first says that.
class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(TReportPreview& preview, QWidget* parent = nullptr);

    // Shows the bar with its text selected for typing over.
    void Open();
    // False when there is nothing to find or nothing was found anywhere.
    bool FindNext();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TReportPreview& preview_;
    QLineEdit* text_;
    QCheckBox* caseSensitive_;
    QLabel* notFound_;
    QLabel* wrapped_;
};
