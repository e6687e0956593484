// The help window: the help page of the current language in a text browser of the program, with
// its own Back and Forward, a find field, and the page's headings to jump to. Links inside the
// help stay in the window; a web or mail link goes to the desktop when it is clicked. One window
// for the whole run, not modal: the help command shows it again and raises it.
#pragma once

#include <QUrl>
#include <QWidget>

#include <string>

#include "lang/caption_table.h"
#include "lang/ui/help.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace vq {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Texts in the language of `captions` as it is when a page is loaded; links that leave the
    // help go to `desktop`.
    HelpWindow(const CaptionTable& captions, HelpViewer& desktop, QWidget* parent = nullptr);

    // Loads the page at `path` (a local file) unless it is the one shown, and captions the window
    // anew; the window stays as it is otherwise.
    void load(const std::string& path);
    // load, then shows the window (within the screen), raises it and gives it the keyboard.
    void showPage(const std::string& path);

    // Finds the find field's text after the cursor (before it when `backward`), going round the
    // page's end; false, and says so, when the page does not hold it.
    bool findText(bool backward);
    // Scrolls the page so that the heading of `item` (in headingList) stands at the top.
    void jumpToHeading(QTreeWidgetItem* item);

    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QLabel* findLabel = nullptr;
    QLineEdit* findField = nullptr;
    QPushButton* findNextButton = nullptr;
    QPushButton* findPreviousButton = nullptr;
    QLabel* headingsLabel = nullptr;
    QTreeWidget* headingList = nullptr;  // the page's headings, each under the one above its level
    QTextBrowser* browser = nullptr;
    QLabel* statusLabel = nullptr;  // not found, a link that could not be followed
    QPushButton* closeButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void caption();
    void fillHeadings();
    void onLink(const QUrl& url);
    std::u16string text(const char* key) const;

    const CaptionTable& captions_;
    HelpViewer& desktop_;
    bool placed_ = false;
};

}  // namespace vq
