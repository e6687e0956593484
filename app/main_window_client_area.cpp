// MainWindow's client area: a plain widget that holds the controls at their own coordinates, inside a
// frameless scroll area. When the window is smaller than the controls need (a small screen, a
// large scale), scroll bars appear instead of controls falling off the window; at full size the
// scroll area shows nothing of itself.
#include <QEvent>
#include <QScrollArea>

#include "app/main_window.h"

namespace {

// Keeps the client's minimum size at the full window width and the bottom of its lowest shown
// child, following the children as they are added, moved, resized, shown and hidden.
class ClientFit : public QObject {
public:
    ClientFit(QWidget* client, int fullWidth) : QObject(client), client_(client), fullWidth_(fullWidth) {
        client_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == client_) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) child->installEventFilter(this);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched != client_) fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit() {
        int bottom = 0;
        for (QObject* child : client_->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isHidden()) bottom = std::max(bottom, widget->geometry().bottom() + 1);
        }
        client_->setMinimumSize(fullWidth_, bottom);
    }

    QWidget* client_;
    int fullWidth_;
};

}  // namespace

QWidget* MainWindow::createClientArea(int fullWidth) {
    clientScroll = new QScrollArea(this);
    clientScroll->setObjectName(QStringLiteral("clientScroll"));
    clientScroll->setFrameShape(QFrame::NoFrame);
    clientScroll->setWidgetResizable(true);
    clientScroll->setFocusPolicy(Qt::NoFocus);  // the controls keep the focus chain they had
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("Client"));
    client->setMinimumWidth(fullWidth);
    new ClientFit(client, fullWidth);
    clientScroll->setWidget(client);
    setCentralWidget(clientScroll);
    return client;
}

QWidget* MainWindow::clientArea() const { return clientScroll->widget(); }
