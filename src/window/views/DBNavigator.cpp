// SPDX-License-Identifier: MIT
#include "DBNavigator.h"
#include "DeleteConfirmation.h"

#include <QIcon>
#include <QMetaEnum>
#include <QPainter>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The glyphs' size in logical pixels; each one is drawn in coordinates from 0 to 16.
constexpr int GlyphSize = 16;

// The button's picture: black shapes on a transparent 16 × 16 square; the disabled look comes
// from the style.
QIcon glyph(DBNavigator::Button which)
{
    QIcon icon;
    // One pixmap at ratio 1 and one at ratio 2, so high-density screens get a sharp picture. Only
    // the ratio 2 pixmap is antialiased, so the ratio 1 edges stay crisp on whole pixels.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(GlyphSize, GlyphSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, ratio > 1.0);
        const QColor ink(Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The tip sits at height 8, and the base runs vertically from 3.5 to 12.5 at baseX. A tip
        // left of its base points left: Prior (5.5, 10.5) points left, Next (10.5, 5.5) points
        // right.
        const auto triangle = [&](qreal tipX, qreal baseX) {
            const QPointF points[] = {{tipX, 8.0}, {baseX, 3.5}, {baseX, 12.5}};
            p.drawPolygon(points, 3);
        };
        switch (which) {
        case DBNavigator::First:
            // A bar from x 4 to 6, then a left-pointing triangle starting just after it; Last
            // mirrors this on the right.
            p.drawRect(QRectF(4, 3.5, 2, 9));
            triangle(6.5, 11.5);
            break;
        case DBNavigator::Prior:
            triangle(5.5, 10.5);
            break;
        case DBNavigator::Next:
            triangle(10.5, 5.5);
            break;
        case DBNavigator::Last:
            triangle(9.5, 4.5);
            p.drawRect(QRectF(10, 3.5, 2, 9));
            break;
        case DBNavigator::Insert:
            p.drawRect(QRectF(3, 7, 10, 2));
            p.drawRect(QRectF(7, 3, 2, 10));
            break;
        case DBNavigator::Delete:
            p.drawRect(QRectF(3, 7, 10, 2));
            break;
        case DBNavigator::Edit: {
            const QPointF points[] = {{8.0, 4.0}, {12.5, 11.0}, {3.5, 11.0}};
            p.drawPolygon(points, 3);
            break;
        }
        case DBNavigator::Post: {
            p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            const QPointF points[] = {{3.5, 8.0}, {6.5, 11.0}, {12.5, 4.5}};
            p.drawPolyline(points, 3);
            break;
        }
        case DBNavigator::Cancel:
            p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::SquareCap));
            p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
            break;
        case DBNavigator::Refresh: {
            p.setPen(QPen(ink, 1.6));
            p.setBrush(Qt::NoBrush);
            // The angles are in sixteenths of a degree: the arc starts at 100° and spans 280°,
            // leaving an 80° gap near the top where the arrow head is drawn.
            p.drawArc(QRectF(3.5, 3.5, 9, 9), 100 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            const QPointF head[] = {{7.0, 1.0}, {11.0, 3.8}, {7.0, 6.5}};
            p.drawPolygon(head, 3);
            break;
        }
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The buttons' hints: kept as accessible names, never shown as tooltips.
QString hint(DBNavigator::Button which)
{
    // The strings are indexed by the Button value, so they follow the buttons' order, from First
    // to Refresh.
    static const char16_t *const hints[] = {
        u"First record",  u"Prior record", u"Next record", u"Last record", u"Insert record",
        u"Delete record", u"Edit record",  u"Post edit",   u"Cancel edit", u"Refresh data",
    };
    return QString::fromUtf16(hints[which]);
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), m_link(new DataLink(this))
{
    // Neither the navigator nor its buttons take the focus, so a click leaves the focus where it
    // was.
    setFocusPolicy(Qt::NoFocus);
    const QMetaEnum names = QMetaEnum::fromType<Button>();
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = Button(i);
        auto *button = new QToolButton(this);
        // Each button is named after its enum key through the meta-object, for example "First".
        button->setObjectName(QString::fromLatin1(names.valueToKey(i)));
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(glyph(which));
        button->setIconSize(QSize(GlyphSize, GlyphSize));
        button->setAccessibleName(hint(which));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Holding Prior or Next repeats the step after 400 ms, then every 100 ms: ten records a
        // second.
        if (which == Prior || which == Next) {
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(400);
            button->setAutoRepeatInterval(100);
        }
        connect(button, &QToolButton::clicked, this, [this, which] { doAction(which); });
        m_buttons[i] = button;
    }
    // The default size gives each of the ten buttons 28 pixels.
    resize(280, 41);
    placeButtons();
    updateButtons();
}

void DBNavigator::setDataSource(DataSource *source)
{
    m_link->setDataSource(source, [this, source] {
        connect(source, &DataSource::dataSetChanged, this, &DBNavigator::updateButtons);
        connect(source, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
        connect(source, &DataSource::rowsReset, this, &DBNavigator::updateButtons);
        connect(source, &DataSource::currentRowChanged, this, &DBNavigator::updateButtons);
    });
    updateButtons();
}

void DBNavigator::doAction(Button which)
{
    Table *table = m_link->dataSet();
    // With no open table nothing happens; updateButtons has already disabled every button in that
    // case.
    if (!table || !table->isActive())
        return;
    // Runs through the link, so a failing table action reaches the link's actionFailed signal.
    m_link->run([&] {
        switch (which) {
        case First:
            table->first();
            break;
        case Prior:
            table->prior();
            break;
        case Next:
            table->next();
            break;
        case Last:
            table->last();
            break;
        case Insert:
            table->insert();
            break;
        case Delete:
            // The record is deleted only when the user confirms.
            if (confirmRecordDeletion(this))
                table->deleteRecord();
            break;
        case Edit:
            table->edit();
            break;
        case Post:
            table->post();
            break;
        case Cancel:
            table->cancel();
            break;
        case Refresh:
            table->refresh();
            break;
        }
    });
    updateButtons(); // a failed action emits nothing, yet the state may have moved
}

void DBNavigator::updateButtons()
{
    const Table *table = m_link->dataSet();
    const bool active = table && table->isActive();
    const bool canModify = active && table->canModify();
    const bool editing = active && table->isEditing();
    // First and Prior are off at the beginning of the table, and Next and Last are off at its end.
    const bool up = active && !table->bof();
    const bool down = active && !table->eof();
    // The flags are ordered like the buttons, and the loop below applies them by index.
    const bool enabled[ButtonCount] = {
        up,
        up,
        down,
        down,                           // first, prior, next, last
        canModify,                      // insert
        canModify && !table->isEmpty(), // delete
        canModify && !editing,          // edit
        canModify && editing,
        canModify && editing, // post, cancel
        canModify,            // refresh
    };
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

void DBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons are laid out again at the new size once the base class has handled the event.
    placeButtons();
}

void DBNavigator::placeButtons()
{
    // Equal buttons across the whole width; the remainder of the division goes to the last ones.
    const int w = width();
    for (int i = 0; i < ButtonCount; ++i) {
        // Each right edge equals the next button's left edge, so there are no gaps or overlaps. At
        // a width of 285 the edges fall at 0, 28, 57, 85, 114…, giving widths 28, 29, 28, 29, and
        // so on.
        const int left = w * i / ButtonCount;
        const int right = w * (i + 1) / ButtonCount;
        m_buttons[i]->setGeometry(left, 0, right - left, height());
    }
}
