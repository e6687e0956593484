// TForm13, the programming window: one tick after it opens it programs the VQ with the firmware
// file the update dialog downloaded, shows a failure and closes itself.
#pragma once

#include <QDialog>

class QProgressBar;
class QTimer;
class TForm1;

namespace vq {

class TForm13 : public QDialog {
    Q_OBJECT
public:
    TForm13(TForm1& form1, bool bootLoaderActive, QWidget* parent = nullptr);

    int errorCode() const { return errorCode_; }

    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void FormActivate();
    void Timer1Timer();

    // Escape does not stop a programming: the window closes itself when it has ended.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm1& form1_;
    bool bootLoaderActive_;
    int errorCode_ = 0;
    bool activated_ = false;
    bool ticked_ = false;
};

}  // namespace vq
