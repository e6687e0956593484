// UpdateServerDialog, the settings dialog's "Update Server...": the update server, user and folder
// the program uses (never the password), and a new settings container written with a site's own.
#pragma once

#include <QDialog>

#include <string>

#include "admin/ui/admin_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vq {

class UpdateServerDialog : public QDialog {
    Q_OBJECT
public:
    // Writes the settings container of `folder` (the working folder).
    explicit UpdateServerDialog(const AdminContext& context, std::string folder = ".", QWidget* parent = nullptr);
    ~UpdateServerDialog() override;

    QLabel* serverCaption = nullptr;
    QLineEdit* serverEdit = nullptr;  // HOST or HOST:PORT
    QLabel* userCaption = nullptr;
    QLineEdit* userEdit = nullptr;
    QLabel* folderCaption = nullptr;
    QLineEdit* folderEdit = nullptr;  // the folder on the server
    QLabel* passwordCaption = nullptr;
    QLineEdit* passwordEdit = nullptr;  // empty at first and hidden as typed; left empty, the password stays
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    // Checks the four settings and writes the new container (the one before kept as a backup);
    // the result is said in a message. The dialog closes once the container is written.
    void onOk();

private:
    std::u16string text(const char* key, const char16_t* english) const;
    void clearPassword();

    AdminContext context_;
    std::string folder_;
};

}  // namespace vq
