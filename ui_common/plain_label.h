// Labels of the windows. Their texts come from language files, the VQ, set files and the update
// server, so none is ever read as HTML: "<hr>" from a VQ shows as those four characters.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vq {

// A label that shows its text as plain text.
QLabel* PlainLabel(QWidget* parent, const QString& text = QString());

}  // namespace vq
