// vq-service: the application object and the main window; exit code 1 when the start-up failed.
#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

#include "app/prompts.h"
#include "app/tform1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vq::QtPrompts prompts;
    std::unique_ptr<TForm1> form;
    // Only the start-up catches what escapes, and shows it.
    try {
        form = std::make_unique<TForm1>(prompts);
        prompts.setParent(form.get());
        form->show();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("VQ-SERVICE"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    if (form->startupResult() != StartupResult::Ready) return 1;
    return app.exec();
}
