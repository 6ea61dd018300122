// SPDX-License-Identifier: MIT
#include "GridHeaders.h"
#include "GridModel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

IndicatorHeader::IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    // Rows keep the height the view gives them, and clicks and selection highlighting are turned
    // off, so the indicator drawn below is the only mark a section carries.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base leaves its own clip behind (empty for a section this narrow).
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!model())
        return;
    // The model returns the mark as an int under IndicatorRole. A model without that role gives an
    // invalid QVariant, whose toInt() is 0, which is NoIndicator, so nothing is drawn.
    const auto mark =
        GridModel::Indicator(model()->headerData(logicalIndex, Qt::Vertical, GridModel::IndicatorRole).toInt());
    if (mark == GridModel::NoIndicator)
        return;
    painter->save();
    // The clip keeps these few-pixel shapes inside their own section, and antialiasing is turned
    // off so they land on whole pixels.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = palette().color(QPalette::ButtonText);
    const QPoint c = rect.center();
    switch (mark) {
    case GridModel::BrowseIndicator: { // a solid arrow pointing at the row
        QPolygon arrow;
        // With the centre at (10, 12), the points are (8, 8), (12, 12) and (8, 16): a triangle 4
        // wide and 8 tall whose tip points right, at the row.
        arrow << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 2, c.y() + 4);
        painter->setPen(ink);
        painter->setBrush(ink);
        painter->drawPolygon(arrow);
        break;
    }
    case GridModel::EditIndicator: { // an I-beam: the record is being edited
        painter->setPen(ink);
        painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
        // The stem runs from y-4 to y+4. The serifs sit one row beyond each end of the stem, two
        // pixels on each side, with a one-pixel gap at the stem's column.
        painter->drawLine(c.x() - 2, c.y() - 5, c.x() - 1, c.y() - 5);
        painter->drawLine(c.x() + 1, c.y() - 5, c.x() + 2, c.y() - 5);
        painter->drawLine(c.x() - 2, c.y() + 5, c.x() - 1, c.y() + 5);
        painter->drawLine(c.x() + 1, c.y() + 5, c.x() + 2, c.y() + 5);
        break;
    }
    case GridModel::InsertIndicator: { // an asterisk: a new record
        painter->setPen(QPen(ink, 1));
        // Three strokes cross at the centre: one vertical, two diagonal.
        painter->drawLine(c.x(), c.y() - 3, c.x(), c.y() + 3);
        painter->drawLine(c.x() - 3, c.y() - 2, c.x() + 3, c.y() + 2);
        painter->drawLine(c.x() - 3, c.y() + 2, c.x() + 3, c.y() - 2);
        break;
    }
    // This case was already returned from above; it is listed so that the switch names every
    // enumerator.
    case GridModel::NoIndicator:
        break;
    }
    painter->restore();
}

TitleHeader::TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    // The first call fills in the header-wide state and the second adds this section's text and
    // position. The rect is then set to the rect being painted.
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString title = option.text;
    // The title is taken out of the option, so the style draws only the bevel and its own text
    // margins cannot clip the name.
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this); // the bevel alone
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    // For a section 60 pixels wide, the text box starts 2 pixels in and is 57 pixels wide. Text
    // longer than that is cut at the section's edge by the clip.
    painter->drawText(rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}
