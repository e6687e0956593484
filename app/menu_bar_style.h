// The main window's menu bar look: the items after the bar's separator stand at its right end
// (the language and help items), an item with an icon shows its text beside the icon (the
// language item's flag), and Alt alone opens the bar for the keyboard, as F10 does.
#pragma once

#include <QProxyStyle>

class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
