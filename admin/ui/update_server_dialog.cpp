// The update server window: four fields, OK and Cancel; the container is written by the core.
#include "admin/ui/update_server_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "container/container_writer.h"
#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"

namespace vq {

// Builds the form from the settings in use. It writes nothing: changes reach the container only
// through onOk().
UpdateServerDialog::UpdateServerDialog(const AdminContext& context, std::string folder, QWidget* parent)
    : QDialog(parent), context_(context), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("UpdateServerDialog"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(ToQString(text("Form3_Server_Window_Caption", u"Update Server")));

    auto* grid = new QGridLayout;
    // Makes one line of the form. The label and field pointers are taken by reference, so the call
    // sets the dialog's own members, which onOk() reads later. The English text is the one shown
    // if the caption table has none for the key.
    auto row = [&](QLabel*& caption, QLineEdit*& edit, const char* key, const char16_t* english, int at) {
        caption = PlainLabel(this, ToQString(text(key, english)));
        edit = new QLineEdit(this);
        edit->setMinimumWidth(260);
        caption->setBuddy(edit);
        grid->addWidget(caption, at, 0);
        grid->addWidget(edit, at, 1);
    };
    row(serverCaption, serverEdit, "Form3_Server_Caption", u"Server (Host or Host:Port):", 0);
    row(userCaption, userEdit, "Form3_User_Caption", u"User:", 1);
    row(folderCaption, folderEdit, "Form3_Folder_Caption", u"Folder:", 2);
    row(passwordCaption, passwordEdit, "Form3_Password_Caption", u"Password:", 3);
    // The password is never shown: not the one in use (the field starts empty), not one typed.
    passwordEdit->setEchoMode(QLineEdit::Password);
    // These hints ask an input method not to predict from what is typed or to store it; the echo
    // mode alone governs only what the field displays.
    passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    passwordEdit->setPlaceholderText(ToQString(text("Form3_Password_Kept_Caption", u"Empty: the password stays as it is")));

    // Server, user and folder are filled in from these settings, the password is not; the
    // placeholder above tells the user what an empty field means.
    const ServerSettings& current = context_.updateServerSettings();
    serverEdit->setText(ToQString(current.UpdateServer));
    userEdit->setText(ToQString(current.UpdateUserName));
    folderEdit->setText(ToQString(current.UpdateDirectory));

    okButton = new QPushButton(ToQString(text("Form15_OK_Caption", u"OK")), this);
    cancelButton = new QPushButton(ToQString(text("Form15_Cancel_Caption", u"Cancel")), this);
    for (QPushButton* button : {okButton, cancelButton}) button->setMinimumWidth(90);
    connect(okButton, &QPushButton::clicked, this, &UpdateServerDialog::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    MakeModalWindow(*this, okButton);
    // Taken last, because the size depends on the captions, whose length varies with the language.
    setFixedSize(sizeHint());
}

// The fields are child widgets and are deleted only after this body has run, so the password field
// can still be cleared here. This covers Cancel and Escape, which do not pass through onOk().
UpdateServerDialog::~UpdateServerDialog() { clearPassword(); }

std::u16string UpdateServerDialog::text(const char* key, const char16_t* english) const {
    // A language file made before this window: its English text.
    const std::u16string found = LookupCaption(context_.captions, std::string_view(key));
    return found.empty() ? std::u16string(english) : found;
}

// The pointer starts as null, hence the check.
void UpdateServerDialog::clearPassword() {
    if (passwordEdit) passwordEdit->clear();
}

// Collects the fields, checks them, writes the container and then hands the settings to the
// running program. A failure at any step returns with the dialog open and the entries as typed, so
// they can be corrected. Each way out first wipes the local copy of the password.
void UpdateServerDialog::onOk() {
    const std::u16string title = LookupCaption(context_.captions, "Form1_Attention_Caption");
    ServerSettings settings;
    settings.UpdateServer = serverEdit->text().trimmed().toStdU16String();
    // The user name and the password are taken exactly as typed, since a blank may belong to them;
    // server and folder are trimmed.
    settings.UpdateUserName = userEdit->text().toStdU16String();
    settings.UpdateDirectory = folderEdit->text().trimmed().toStdU16String();
    // An empty field means "unchanged": the password in use goes into the new container again.
    settings.UpdatePassword = passwordEdit->text().isEmpty() ? context_.updateServerSettings().UpdatePassword
                                                             : passwordEdit->text().toStdU16String();
    // clear() alone only sets the length to zero and leaves the characters in memory, so they are
    // overwritten first.
    auto wipe = [&settings] {
        std::fill(settings.UpdatePassword.begin(), settings.UpdatePassword.end(), u'\0');
        settings.UpdatePassword.clear();
    };

    // Checked ahead of the four general checks, so that a wrong address gets the message that
    // explains the host and port form. The password copy is wiped before the message, not after
    // it, so it is not kept while the user reads.
    if (!IsServerAddress(ToUtf8(settings.UpdateServer))) {
        wipe();
        context_.prompts.show(text("Form3_Server_Port_Wrong_Caption",
                                   u"The server is a host name or address, optionally followed by a colon and a port "
                                   u"from 1 to 65535."),
                              title, MessageIcon::Error);
        serverEdit->setFocus();
        return;
    }
    // Receives the number of the setting that failed; it is used below as an index from 0 to 3.
    int which = 0;
    if (CheckServerSettings(settings, which) != ServerSettingProblem::None) {
        wipe();
        // The field's own label names it, without its colon.
        QLabel* const captions[] = {userCaption, passwordCaption, serverCaption, folderCaption};
        // Both arrays must keep the order in which CheckServerSettings() numbers the settings,
        // which is not the order on screen. A value of 2 names the server's label and puts the
        // cursor in the server's field.
        QLineEdit* const edits[] = {userEdit, passwordEdit, serverEdit, folderEdit};
        QString field = captions[which]->text();
        // Only a colon at the very end goes: "Server (Host or Host:Port):" becomes "Server (Host
        // or Host:Port)".
        if (field.endsWith(u':')) field.chop(1);
        context_.prompts.show(WithArguments(text("Form3_Server_Setting_Wrong_Caption",
                                                 u"Each of the four settings must be given, on one line and at most "
                                                 u"63 bytes long: %1"),
                                            {field.toStdString()}),
                              title, MessageIcon::Error);
        edits[which]->setFocus();
        return;
    }

    std::string error;
    const WriteSettingsResult written = WriteServerSettings(settings, folder_, error);
    // Nothing has been handed to the program yet, so after a failed write it goes on with the
    // settings it had.
    if (written != WriteSettingsResult::Written) {
        wipe();
        context_.link.log("!ERROR! | update server not set: %s\n", error.c_str());
        context_.prompts.show(text("Form3_Server_Not_Written_Caption", u"The update server could not be set:") + u"\r\n" +
                                  ToU16(error),
                              title, MessageIcon::Error);
        return;
    }
    // From now on the update dialog uses the new server.
    if (context_.setUpdateServerSettings) context_.setUpdateServerSettings(settings);
    // Wiping has to wait until the settings have been handed over, or the program would continue
    // with an empty password. The other three settings are left intact for the log line below.
    wipe();
    clearPassword();
    // The folder may be relative, "." by default, so the full path is worked out for the user to
    // find the backup.
    const QString backup = QFileInfo(QDir(QString::fromStdString(folder_)), QString::fromLatin1(kSettingsContainerBackup))
                               .absoluteFilePath();
    // Names the server, the user and the folder, but leaves out the password.
    context_.link.log("*INFO* | update server set to %s, user %s, folder %s\n", ToUtf8(settings.UpdateServer).c_str(),
                      ToUtf8(settings.UpdateUserName).c_str(), ToUtf8(settings.UpdateDirectory).c_str());
    context_.prompts.show(text("Form3_Server_Written_Caption",
                               u"The update server has been set. The settings before are kept as a backup:") +
                              u"\r\n" + backup.toStdU16String(),
                          LookupCaption(context_.captions, "Form5_Info_Caption"), MessageIcon::Information);
    // Only the successful path reaches this point.
    accept();
}

}  // namespace vq
