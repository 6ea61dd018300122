// SPDX-License-Identifier: MIT
#include "DataLink.h"

#include <QMetaMethod>

DataLink::DataLink(QObject *view) : QObject(view) {}

void DataLink::setDataSource(DataSource *source, const std::function<void()> &wire)
{
    // A source already destroyed reads null through the QPointer; otherwise every connection from
    // it to the view, the link's parent, is dropped.
    if (m_source)
        disconnect(m_source, nullptr, parent(), nullptr);
    m_source = source;
    if (source)
        wire();
}

bool DataLink::run(const std::function<void()> &action)
{
    // With no listener there is no try block, so an error leaves run unchanged.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DataLink::actionFailed))) {
        action();
        return true;
    }
    try {
        action();
        return true;
    } catch (...) {
        emit actionFailed(std::current_exception());
        return false;
    }
}
