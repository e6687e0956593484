// Labels that show their text as plain text.
#include "ui_common/plain_label.h"

#include <QLabel>

namespace vq {

QLabel* PlainLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace vq
