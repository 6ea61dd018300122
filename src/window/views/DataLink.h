// SPDX-License-Identifier: MIT
#pragma once

#include "DataSource.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

// A data-aware view's link to its data source: the source it shows, the view's connections to
// it, and what becomes of an error in something the user asked the view to do. Each view (and
// the grid's model) owns one.
class DataLink : public QObject
{
    Q_OBJECT
public:
    // The link of view, which it belongs to.
    explicit DataLink(QObject *view);

    DataSource *dataSource() const { return m_source; }
    Table *dataSet() const { return dataSetOf(m_source); }

    // Binds the view to source in place of the one before: the view's connections to that one
    // are dropped, and wire makes them to source (not called without one).
    void setDataSource(DataSource *source, const std::function<void()> &wire);

    // Runs what the user asked the view to do (a navigator button, a cell written, a memo opened
    // for editing). With a listener for actionFailed an error goes there, so that it never
    // unwinds through Qt's own frames, and run returns false; without one it propagates.
    bool run(const std::function<void()> &action);

signals:
    void actionFailed(std::exception_ptr error);

private:
    QPointer<DataSource> m_source;
};
