// TForm4, the update dialog: the VQ's current version, the firmware versions on the update
// server, and the download that, on consent, hands the file to the programming window.
#pragma once

#include <QDialog>
#include <QPoint>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TForm1;

namespace vq {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    TForm4(TForm1& form1, bool bootLoaderActive, QWidget* parent = nullptr);

    // Where the programming window opens: 500 right of and 320 below this point (the settings
    // dialog's top-left corner).
    void setProgrammingAnchor(QPoint anchor) { programmingAnchor_ = anchor; }
    const std::string& selectedFileName() const { return selectedFileName_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    void FormActivate();
    bool ListUpdates();
    void Button1Click();
    void Button2Click();

    // Escape and the title bar close the dialog, except while a transfer or programming runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::u16string text(const char* key) const;
    void message(const std::u16string& text);
    // The selected entry, never the text typed into the edit field; empty without a selection.
    std::string selectedEntry() const;

    TForm1& form1_;
    bool bootLoaderActive_;
    QPoint programmingAnchor_;
    std::string selectedFileName_;
    bool activated_ = false;
    bool busy_ = false;
};

}  // namespace vq
