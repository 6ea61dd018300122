// SPDX-License-Identifier: MIT
#pragma once

#include <QHeaderView>

// The grid's vertical header is the indicator column: no numbers, a mark on the current record's
// row (the model's GridModel::IndicatorRole).
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget *parent);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

// The grid's title row: each field's name 2 pixels from its column's left edge, as the column
// widths (at least the title's width plus 4) are designed; the style's own margins would clip it.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget *parent);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
