// SPDX-License-Identifier: MIT
#pragma once

#include "DataLink.h"

#include <QAbstractTableModel>

// The rows of a DataSource's table as a Qt table model: one column per field in field order,
// titled with the field's name. Rows are read on demand from the table (which caches them), so
// a table of any size costs the same. The vertical header carries the current-row indicator:
// Qt::DecorationRole / IndicatorRole of the current row tells Browse, Edit or Insert, and
// Qt::AccessibleTextRole says it in words for a screen reader.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Indicator { NoIndicator = 0, BrowseIndicator, EditIndicator, InsertIndicator };
    static constexpr int IndicatorRole = Qt::UserRole + 1;
    // The most characters a cell shows: more than the widest grid shows of one line. A longer text
    // ends in "…" there; drawing all of a 50 MB text froze the window for a second each time the
    // grid was painted.
    static constexpr qsizetype CellCapacity = 1000;
    // The most characters a cell editor holds (a line edit's own limit): a longer text is not
    // edited in the grid, so that no editor cuts it short and writes the cut text back.
    static constexpr qsizetype EditCapacity = 32767;

    explicit GridModel(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_link->dataSource(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes the cell's text into the field of the current record (putting it into editing
    // through the data source); does not save the record. Throws Error on bad text.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    Indicator indicator(int row) const;
    // The row the indicator marks, -1 for none.
    int currentRow() const { return m_current >= 0 && m_current < m_rows ? m_current : -1; }

    // The most characters a cell editor of the column takes: n for a field declared CHAR(n) or
    // VARCHAR(n) (any ...CHAR(n)), 0 for no limit.
    int maxLength(int column) const;

private:
    void reset();
    DataLink *m_link;
    int m_rows = 0;
    int m_columns = 0;
    int m_current = -1;
};
