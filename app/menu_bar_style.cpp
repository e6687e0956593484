// The main window's menu bar look.
#include "app/menu_bar_style.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

constexpr int kIconGap = 4;

const QStyleOptionMenuItem* IconAndText(const QStyleOption* option) {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    return item && !item->icon.isNull() && !item->text.isEmpty() ? item : nullptr;
}

}  // namespace

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    // Qt's menu bar lays the items after a separator out at its right end when the style asks
    // for menu bar separators; it draws nothing for the separator itself.
    if (hint == SH_DrawMenuBarSeparator || hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize MenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
    if (type == CT_MenuBarItem) {
        if (const QStyleOptionMenuItem* item = IconAndText(option)) {
            const int icon = pixelMetric(PM_SmallIconSize, option, widget);
            const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
            const QSize both(icon + kIconGap + text.width(), std::max(icon, text.height()));
            return QProxyStyle::sizeFromContents(type, option, both, widget);
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const QStyleOptionMenuItem* item = element == CE_MenuBarItem ? IconAndText(option) : nullptr;
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The item's background as the style draws it, then the flag and the word side by side,
    // centred in the item.
    QStyleOptionMenuItem background = *item;
    background.text.clear();
    background.icon = QIcon();
    QProxyStyle::drawControl(element, &background, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    const int width = iconSize + kIconGap + text.width();
    const QRect area = item->rect;
    const int left = area.left() + (area.width() - width) / 2;
    const QPixmap pixmap = item->icon.pixmap(QSize(iconSize, iconSize), painter->device()->devicePixelRatioF(),
                                             enabled ? QIcon::Normal : QIcon::Disabled);
    // The flag fills the icon's box with its own proportions, in logical pixels: the pixmap the
    // icon gives at a high pixel ratio need not be scaled to it (a small bitmap is not enlarged).
    const QSize flag = pixmap.size().scaled(iconSize, iconSize, Qt::KeepAspectRatio);
    painter->drawPixmap(QRect(QPoint(left, area.top() + (area.height() - flag.height()) / 2), flag), pixmap);
    const QRect textRect(left + iconSize + kIconGap, area.top(), text.width(), area.height());
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Sunken);
    drawItemText(painter, textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, item->palette, enabled,
                 item->text, highlighted ? QPalette::HighlightedText : QPalette::ButtonText);
}
