// SPDX-License-Identifier: MIT
#pragma once

#include "DataLink.h"

#include <QWidget>

#include <array>

class QToolButton;

// The record navigator: ten equal buttons side by side that move through the data source's
// table, insert, delete (after a confirmation), edit, post, cancel and re-read. It never takes
// the keyboard focus, shows no tooltips, and keeps its buttons' enabled states up to date even
// while hidden.
class DBNavigator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(DataSource *dataSource READ dataSource WRITE setDataSource)
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_link->dataSource(); }
    void setDataSource(DataSource *source);
    // Its actionFailed signal carries an error of a button's action; without a listener the
    // error propagates.
    DataLink *dataLink() const { return m_link; }

    QToolButton *button(Button which) const { return m_buttons.at(which); }

    // What a click on the button does; nothing while the table is closed.
    void doAction(Button which);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButtons();
    void placeButtons();

    DataLink *m_link;
    std::array<QToolButton *, ButtonCount> m_buttons{};
};
