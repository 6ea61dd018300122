// SPDX-License-Identifier: MIT
#include "DataSource.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

void DataSource::setDataSet(Table *table)
{
    // Binding the same table again returns here, so its signals are not connected a second time
    // (each would then be forwarded twice) and no dataSetChanged is emitted.
    if (m_table == table)
        return;
    // This drops every connection from the old table to this source, the destroyed handler among
    // them.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (table) {
        connect(table, &Table::stateChanged, this, &DataSource::stateChanged);
        connect(table, &Table::rowsReset, this, &DataSource::rowsReset);
        connect(table, &Table::currentRowChanged, this, &DataSource::currentRowChanged);
        connect(table, &Table::located, this, &DataSource::located);
        connect(table, &Table::recordChanged, this, &DataSource::recordChanged);
        connect(table, &Table::aboutToSettle, this, &DataSource::aboutToSettle);
        // The QPointer clears itself as well; the handler also emits dataSetChanged, so bound
        // views learn that no table is left.
        connect(table, &QObject::destroyed, this, [this] {
            m_table = nullptr;
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

bool DataSource::edit()
{
    if (!m_table || !m_table->isActive())
        return false;
    if (m_table->isEditing())
        return true;
    // A view never opens what cannot be saved: a key typed into a read-only table just does nothing.
    if (!m_autoEdit || !m_table->canModify())
        return false;
    m_table->edit();

    // The table's own state is returned rather than assuming that edit() succeeded.
    return m_table->isEditing();
}
